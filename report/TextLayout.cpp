#include "TextLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace {

constexpr double mmPerInch = 25.4;

// Texts are measured at the PDF's resolution: fine enough that rounding to device units
// changes nothing a reader would see.
constexpr double measureDpi = 1200.0;

// Lengths are compared in millimetres after a layout in device units; this much is noise.
constexpr double fitTolerance = 0.01;

QFont deviceFont(const FontStyle &style, double scale, double dpi, const QPaintDevice *device)
{
    QFont font(style.family);
    // Point sizes are resolved against the device's own resolution; scale them so the text is
    // as large as designed at the resolution we paint with.
    const double deviceDpi = device ? device->logicalDpiY() : dpi;
    font.setPointSizeF(style.points * scale * dpi / deviceDpi);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // Unhinted outlines give the same line breaks on screen, on paper and in PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// A device that only carries the measuring resolution: fonts are sized against a device's,
// never the screen's.
const QPaintDevice &measuringDevice()
{
    thread_local const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(measureDpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(measureDpi / 0.0254)));
        return image;
    }();
    return device;
}

bool printsNothing(const TextItem &item)
{
    for (const TextParagraph &paragraph : item.paragraphs) {
        if (!paragraph.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

namespace TextLayout {

void layout(const TextItem &item, double dpi, const QPaintDevice *device,
            const std::function<void(const QTextLayout &)> &each)
{
    const double pixelsPerMm = dpi / mmPerInch;
    const double width = (item.box.width() - item.insets.left - item.insets.right) * pixelsPerMm;
    const double extra = item.lineSpacing * pixelsPerMm;
    double y = 0.0;
    for (const TextParagraph &paragraph : item.paragraphs) {
        const FontStyle base = paragraph.runs.isEmpty() ? FontStyle() : paragraph.runs.front().font;
        QTextLayout layout(paragraph.text, deviceFont(base, item.fontScale, dpi, device),
                           const_cast<QPaintDevice *>(device));
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun &run : paragraph.runs) {
            QTextCharFormat format;
            format.setFont(deviceFont(run.font, item.fontScale, dpi, device), QTextCharFormat::FontPropertiesAll);
            format.setForeground(run.font.colour);
            formats.append({run.start, run.length, format});
        }
        layout.setFormats(formats);
        QTextOption option(toQtAlignment(paragraph.alignment));
        option.setWrapMode(item.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        // Advances as the font designs them, not rounded to the device's pixels: a line is as
        // wide at 96 dpi on screen as at 1200 in a PDF, so it breaks, and fits, the same way.
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        // An empty paragraph still takes its line.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0.0, y));
            y += line.height() + extra;
        }
        layout.endLayout();
        each(layout);
    }
}

void draw(QPainter &painter, const TextItem &item, double dpi)
{
    painter.save();
    painter.translate((item.box.left() + item.insets.left) * dpi / mmPerInch,
                      (item.box.top() + item.insets.top) * dpi / mmPerInch);
    painter.scale(dpi / measureDpi, dpi / measureDpi);
    layout(item, measureDpi, &measuringDevice(),
           [&](const QTextLayout &paragraph) { paragraph.draw(&painter, QPointF(0, 0)); });
    painter.restore();
}

Extent measure(const TextItem &item)
{
    Extent extent;
    double bottom = 0.0;
    double baseline = 0.0;
    layout(item, measureDpi, &measuringDevice(), [&](const QTextLayout &paragraph) {
        for (int i = 0; i < paragraph.lineCount(); ++i) {
            const QTextLine line = paragraph.lineAt(i);
            extent.width = std::max(extent.width, line.naturalTextWidth());
            bottom = line.y() + line.height();
            baseline = line.y() + line.ascent();
            ++extent.lines;
        }
    });
    const double mmPerPixel = mmPerInch / measureDpi;
    extent.width *= mmPerPixel;
    extent.height = item.insets.top + bottom * mmPerPixel;
    extent.baseline = item.insets.top + baseline * mmPerPixel;
    return extent;
}

QRectF bounds(const TextItem &item)
{
    QRectF lines;
    layout(item, measureDpi, &measuringDevice(), [&](const QTextLayout &paragraph) {
        for (int i = 0; i < paragraph.lineCount(); ++i)
            lines |= paragraph.lineAt(i).naturalTextRect();
    });
    const double scale = mmPerInch / measureDpi;
    return QRectF(item.box.left() + item.insets.left + lines.left() * scale,
                  item.box.top() + item.insets.top + lines.top() * scale, lines.width() * scale,
                  lines.height() * scale);
}

// Font metrics at the measuring resolution, by the style and size they measure.
struct MetricsKey
{
    QString family;
    double points = 0.0;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const MetricsKey &a, const MetricsKey &b)
    {
        return a.points == b.points && a.bold == b.bold && a.italic == b.italic && a.family == b.family;
    }
    friend size_t qHash(const MetricsKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.family, key.points, key.bold, key.italic);
    }
};

// A line of one font that is clearly narrower than the room fits without laying it out: most
// values on a card are. Anything else is laid out in full.
bool clearlyFitsOnOneLine(const TextItem &item)
{
    if (item.paragraphs.size() != 1 || item.paragraphs.front().runs.size() != 1)
        return false;
    const TextParagraph &paragraph = item.paragraphs.front();
    const FontStyle &style = paragraph.runs.front().font;
    thread_local QHash<MetricsKey, std::shared_ptr<QFontMetricsF>> metrics;
    const MetricsKey key {style.family, style.points * item.fontScale, style.bold, style.italic};
    auto found = metrics.find(key);
    if (found == metrics.end())
        found =
            metrics.insert(key,
                           std::make_shared<QFontMetricsF>(
                               deviceFont(style, item.fontScale, measureDpi, &measuringDevice()), &measuringDevice()));
    const QFontMetricsF &font = **found;
    constexpr double margin = 0.1; // millimetres: shaping may differ a little from the metrics
    const double mmPerPixel = mmPerInch / measureDpi;
    const double room = item.box.width() - item.insets.left - item.insets.right;
    return font.horizontalAdvance(paragraph.text) * mmPerPixel <= room - margin
        && item.insets.top + font.ascent() * mmPerPixel <= item.box.height() - margin;
}

bool fits(const TextItem &item, Extent *overflow)
{
    if (printsNothing(item) || clearlyFitsOnOneLine(item))
        return true;
    const Extent extent = measure(item);
    const double room = item.box.width() - item.insets.left - item.insets.right;
    if (extent.width <= room + fitTolerance && extent.baseline <= item.box.height() + fitTolerance)
        return true;
    if (overflow)
        *overflow = extent;
    return false;
}

void shrinkToFit(TextItem &item, double minimumScale)
{
    item.fontScale = 1.0;
    item.overflow = {};
    if (fits(item)) {
        item.fit = TextFit::Fits;
        return;
    }
    minimumScale = std::clamp(minimumScale, 0.01, 1.0);
    // Steps of the designed size, so that a text shrinks the same way whatever it says.
    for (int step = 1;; ++step) {
        const double scale = 1.0 - step * shrinkStep;
        if (scale < minimumScale - 1e-9)
            break;
        item.fontScale = scale;
        if (fits(item)) {
            item.fit = TextFit::Fits;
            return;
        }
    }
    // Even at the smallest size it may not fit: it then prints at that size, running out of
    // its box as any text does, and the check before printing names it.
    item.fontScale = minimumScale;
    measureFit(item);
}

void measureFit(TextItem &item)
{
    item.overflow = {};
    item.fit = fits(item, &item.overflow) ? TextFit::Fits : TextFit::Overflows;
}

} // namespace TextLayout

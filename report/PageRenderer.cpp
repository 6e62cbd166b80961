#include "PageRenderer.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;

QFont deviceFont(const FontStyle &style, double dpi, const QPaintDevice *device)
{
    QFont font(style.family);
    // Point sizes are resolved against the device's own resolution; scale them so the text is
    // as large as designed at the resolution we paint with.
    const double deviceDpi = device ? device->logicalDpiY() : dpi;
    font.setPointSizeF(style.points * dpi / deviceDpi);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // Unhinted outlines give the same line breaks on screen, on paper and in PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// Lays out every paragraph of ITEM at the given resolution; calls PAINT with each layout and
// its top-left position inside the text area, in device units.
template<typename Paint> void layoutText(const TextItem &item, double dpi, const QPaintDevice *device, Paint paint)
{
    const double pixelsPerMm = dpi / mmPerInch;
    const double width = (item.box.width() - item.insets.left - item.insets.right) * pixelsPerMm;
    const double extra = item.lineSpacing * pixelsPerMm;
    double y = 0.0;
    for (const TextParagraph &paragraph : item.paragraphs) {
        const FontStyle base = paragraph.runs.isEmpty() ? FontStyle() : paragraph.runs.front().font;
        QTextLayout layout(paragraph.text, deviceFont(base, dpi, device), const_cast<QPaintDevice *>(device));
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun &run : paragraph.runs) {
            QTextCharFormat format;
            format.setFont(deviceFont(run.font, dpi, device), QTextCharFormat::FontPropertiesAll);
            format.setForeground(run.font.colour);
            formats.append({run.start, run.length, format});
        }
        layout.setFormats(formats);
        QTextOption option(toQtAlignment(paragraph.alignment));
        option.setWrapMode(item.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0.0, y));
            y += line.height() + extra;
        }
        layout.endLayout();
        // An empty paragraph still takes its line.
        paint(layout);
    }
}

} // namespace

void PageRenderer::paint(QPainter &painter, const PreparedPage &page, double dpi)
{
    const double pixelsPerMm = dpi / mmPerInch;
    painter.save();
    for (const PageItem &item : page.items) {
        if (const auto *text = std::get_if<TextItem>(&item))
            paintText(painter, *text, pixelsPerMm);
        else if (const auto *image = std::get_if<ImageItem>(&item))
            paintImage(painter, *image, pixelsPerMm, dpi);
        else if (const auto *qr = std::get_if<QrItem>(&item))
            paintQr(painter, *qr, pixelsPerMm);
    }
    painter.restore();
}

QImage PageRenderer::renderImage(const PreparedPage &page, double dpi)
{
    const QSize size(int(std::lround(page.size.width() / mmPerInch * dpi)),
                     int(std::lround(page.size.height() / mmPerInch * dpi)));
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, page, dpi);
    painter.end();
    return image;
}

void PageRenderer::paintText(QPainter &painter, const TextItem &item, double pixelsPerMm)
{
    const double dpi = pixelsPerMm * mmPerInch;
    const QPointF origin((item.box.left() + item.insets.left) * pixelsPerMm,
                         (item.box.top() + item.insets.top) * pixelsPerMm);
    painter.setPen(Qt::black);
    layoutText(item, dpi, painter.device(), [&](QTextLayout &layout) { layout.draw(&painter, origin); });
}

QRectF PageRenderer::textBounds(const TextItem &item)
{
    // Laid out at a fine resolution, then brought back to millimetres. The image only carries
    // the resolution: fonts are sized against a device's, never the screen's.
    constexpr double dpi = 720.0;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QRectF bounds;
    layoutText(item, dpi, &device, [&](QTextLayout &layout) {
        for (int i = 0; i < layout.lineCount(); ++i)
            bounds |= layout.lineAt(i).naturalTextRect();
    });
    const double scale = mmPerInch / dpi;
    return QRectF(item.box.left() + item.insets.left + bounds.left() * scale,
                  item.box.top() + item.insets.top + bounds.top() * scale, bounds.width() * scale,
                  bounds.height() * scale);
}

QImage PageRenderer::resampled(const QImage &image, QSize size, bool smooth, bool cache)
{
    if (size.width() >= image.width() && size.height() >= image.height())
        return image;
    const QPair<qint64, quint64> key(image.cacheKey(), (quint64(size.width()) << 32) | quint64(size.height()));
    if (cache) {
        const auto found = m_resampled.constFind(key);
        if (found != m_resampled.constEnd())
            return *found;
    }
    const QImage scaled =
        image.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (cache)
        m_resampled.insert(key, scaled);
    return scaled;
}

void PageRenderer::paintImage(QPainter &painter, const ImageItem &item, double pixelsPerMm, double dpi)
{
    QImage image = item.image;
    const bool fromField = image.isNull();
    QSize sourceSize = image.size();
    QImageReader reader;
    QBuffer buffer;
    if (fromField) {
        if (item.encoded.isEmpty())
            return;
        buffer.setData(item.encoded);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
        sourceSize = reader.size();
        if (!sourceSize.isValid()) {
            // Unknown size: decode first, the format still comes from the bytes.
            image = reader.read();
            if (image.isNull())
                return;
            sourceSize = image.size();
        }
    }
    if (sourceSize.isEmpty())
        return;

    // Fit inside the box keeping proportions, anchored top-left.
    const double scale = std::min(item.box.width() / sourceSize.width(), item.box.height() / sourceSize.height());
    const QRectF target(item.box.left() * pixelsPerMm, item.box.top() * pixelsPerMm,
                        sourceSize.width() * scale * pixelsPerMm, sourceSize.height() * scale * pixelsPerMm);
    const double pictureDpi = std::min(dpi, maximumPictureDpi);
    const QSize wanted(std::max(1, int(std::ceil(sourceSize.width() * scale / mmPerInch * pictureDpi))),
                       std::max(1, int(std::ceil(sourceSize.height() * scale / mmPerInch * pictureDpi))));

    if (fromField && image.isNull()) {
        // JPEG decoders shrink while decoding, which is much cheaper than decoding in full.
        if (wanted.width() < sourceSize.width() && wanted.height() < sourceSize.height()) {
            QSize decodeSize = sourceSize;
            while (decodeSize.width() / 2 >= wanted.width() && decodeSize.height() / 2 >= wanted.height())
                decodeSize /= 2;
            reader.setScaledSize(decodeSize);
        }
        image = reader.read();
        if (image.isNull())
            return;
    }
    image = resampled(image, wanted, item.smooth, !fromField);

    painter.save();
    painter.setOpacity(item.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, item.smooth);
    painter.drawImage(target, image);
    painter.restore();
}

void PageRenderer::paintQr(QPainter &painter, const QrItem &item, double pixelsPerMm)
{
    if (item.modules == 0)
        return;
    const double module = item.box.width() * pixelsPerMm / item.modules;
    const QPointF origin(item.box.left() * pixelsPerMm, item.box.top() * pixelsPerMm);
    // One path of horizontal runs: no seams between neighbouring modules in PDF viewers.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int row = 0; row < item.modules; ++row) {
        int column = 0;
        while (column < item.modules) {
            if (!item.dark.testBit(row * item.modules + column)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < item.modules && item.dark.testBit(row * item.modules + column))
                ++column;
            path.addRect(
                QRectF(origin.x() + start * module, origin.y() + row * module, (column - start) * module, module));
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, Qt::black);
    painter.restore();
}

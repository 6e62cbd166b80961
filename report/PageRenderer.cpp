/*
 * Paints prepared pages on a QPainter by turning millimetre positions into device pixels and
 * sending each item of the page's variant list to the painter for its kind: text, picture, QR code
 * or line. paint is the entry point. renderImage wraps it with a white RGB32 image whose dots per
 * metre match the DPI. Pictures are shrunk to at most maximumPictureDpi through resampled, which
 * keeps fixed pictures keyed by image cache key and target size; paint empties that store whenever
 * the DPI differs from the previous call.
 */
#include "PageRenderer.h"

#include "TextLayout.h"

#include <QBuffer>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;

} // namespace

void PageRenderer::paint(QPainter &painter, const PreparedPage &page, double dpi)
{
    // At 300 dpi this is 300 / 25.4 ≈ 11.81 pixels per millimetre.
    const double pixelsPerMm = dpi / mmPerInch;
    // Cached sizes belong to one resolution, so a new DPI drops them all before any item is
    // painted.
    if (dpi != m_resampledDpi) {
        m_resampled.clear();
        m_resampledDpi = dpi;
    }
    // The outer save and restore undo the pen that paintText sets without restoring it.
    painter.save();
    for (const PageItem &item : page.items) {
        if (const auto *text = std::get_if<TextItem>(&item))
            paintText(painter, *text, pixelsPerMm);
        else if (const auto *image = std::get_if<ImageItem>(&item))
            paintImage(painter, *image, pixelsPerMm, dpi);
        else if (const auto *qr = std::get_if<QrItem>(&item))
            paintQr(painter, *qr, pixelsPerMm);
        else if (const auto *line = std::get_if<LineItem>(&item))
            paintLine(painter, *line, pixelsPerMm);
    }
    painter.restore();
}

QImage PageRenderer::renderImage(const PreparedPage &page, double dpi)
{
    // An A4 width of 210 mm at 300 dpi gives 210 / 25.4 × 300 = 2480.3, rounded to 2480 pixels.
    const QSize size(int(std::lround(page.size.width() / mmPerInch * dpi)),
                     int(std::lround(page.size.height() / mmPerInch * dpi)));
    QImage image(size, QImage::Format_RGB32);
    // A metre is 1 / 0.0254 inches, so 300 dpi becomes 11811 dots per metre.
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
    painter.setPen(Qt::black);
    // Passes the DPI back, rebuilt from pixels per millimetre.
    TextLayout::draw(painter, item, pixelsPerMm * mmPerInch);
}

QRectF PageRenderer::textBounds(const TextItem &item)
{
    return TextLayout::bounds(item);
}

QImage PageRenderer::resampled(const QImage &image, QSize size, bool smooth, bool cache)
{
    // Never enlarges: a target at least as large in both directions returns the picture unchanged.
    if (size.width() >= image.width() && size.height() >= image.height())
        return image;
    // The width goes in the high 32 bits and the height in the low 32, so each target size gets
    // its own entry.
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
    // An item with no decoded picture is a field picture, read from its encoded bytes.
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
        // Reads only the header, so the size is known without decoding the picture.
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
    // That box prints 15.7 mm wide, which at 300 dpi is 15.7 / 25.4 × 300 = 185.4, rounded up to
    // 186 pixels; never below 1.
    const QSize wanted(std::max(1, int(std::ceil(sourceSize.width() * scale / mmPerInch * pictureDpi))),
                       std::max(1, int(std::ceil(sourceSize.height() * scale / mmPerInch * pictureDpi))));

    if (fromField && image.isNull()) {
        // JPEG decoders shrink while decoding, which is much cheaper than decoding in full.
        if (wanted.width() < sourceSize.width() && wanted.height() < sourceSize.height()) {
            QSize decodeSize = sourceSize;
            // Halves while both sides stay at least the wanted size: 1500 becomes 750, 375, then
            // 187, and stops there because 93 < 186; resampled then trims 187 to 186.
            while (decodeSize.width() / 2 >= wanted.width() && decodeSize.height() / 2 >= wanted.height())
                decodeSize /= 2;
            reader.setScaledSize(decodeSize);
        }
        image = reader.read();
        if (image.isNull())
            return;
    }
    // Field pictures are decoded anew on every paint, so their cache keys would not repeat and
    // they are not stored.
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
    // Module side in pixels: a 25 mm box of 25 modules at 11.81 px/mm gives 11.81 px.
    const double module = item.box.width() * pixelsPerMm / item.modules;
    const QPointF origin(item.box.left() * pixelsPerMm, item.box.top() * pixelsPerMm);
    // One path of horizontal runs: no seams between neighbouring modules in PDF viewers.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int row = 0; row < item.modules; ++row) {
        int column = 0;
        while (column < item.modules) {
            // Bits are stored row by row, so the module at row r and column c is bit r × modules +
            // c.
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

void PageRenderer::paintLine(QPainter &painter, const LineItem &item, double pixelsPerMm)
{
    painter.save();
    // The flat cap ends the stroke exactly at both end points instead of extending past them.
    painter.setPen(QPen(Qt::black, item.width * pixelsPerMm, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QLineF(item.line.p1() * pixelsPerMm, item.line.p2() * pixelsPerMm));
    painter.restore();
}

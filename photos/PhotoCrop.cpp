/*
 * Turns a selection of a picture into an RGB888 image, and such an image into JPEG bytes. The crop
 * dialog calls crop for its preview and encodeJpeg when saving; both report failure by throwing
 * OrvaError.
 */
#include "PhotoCrop.h"

#include "OrvaError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

namespace PhotoCrop {

QImage crop(const QImage &picture, const QRect &selection, const QColor &background)
{
    if (selection.isEmpty())
        return {};
    // Sized as the selection, not clipped to the picture. For example, selection (-10, 0, 100×120)
    // gives a 100×120 image whose left 10 columns keep BACKGROUND.
    QImage result(selection.size(), QImage::Format_RGB888);
    if (result.isNull())
        throw OrvaError(QStringLiteral("Seçilen alan için bellek ayrılamadı (%1 × %2 piksel).")
                            .arg(selection.width())
                            .arg(selection.height()));
    // Filled first, so the picture is painted over the background and any transparency in the
    // picture shows through to it.
    result.fill(background);
    const QRect inside = selection.intersected(picture.rect());
    if (!inside.isEmpty()) {
        QPainter painter(&result);
        // In the example above, inside starts at picture (0, 0) and lands at (10, 0) in the
        // result.
        painter.drawImage(inside.topLeft() - selection.topLeft(), picture, inside);
    }
    // Keeps the picture's colour profile, so a phone's wide-gamut photo keeps its colours.
    result.setColorSpace(picture.colorSpace());
    return result;
}

QByteArray encodeJpeg(const QImage &photo)
{
    if (photo.isNull())
        throw OrvaError(QStringLiteral("JPEG'e dönüştürülecek resim yok."));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // jpegQuality is 90; progressive writing is turned off so the file is baseline JPEG.
    writer.setQuality(jpegQuality);
    writer.setProgressiveScanWrite(false);
    // RGB888 is written as three colour components even when every pixel is grey.
    const QImage colour =
        photo.format() == QImage::Format_RGB888 ? photo : photo.convertToFormat(QImage::Format_RGB888);
    if (!writer.write(colour))
        throw OrvaError(QStringLiteral("Fotoğraf JPEG olarak kodlanamadı: %1").arg(writer.errorString()));
    return bytes;
}

} // namespace PhotoCrop

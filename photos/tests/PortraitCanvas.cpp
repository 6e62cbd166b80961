/*
 * Builds the pictures the face tests need: scikit-image data files loaded as RGB32, the astronaut
 * painted onto a gradient canvas at each placement, and that canvas encoded as a camera JPEG.
 * compose paints the canvas and records each head's crown, eyes, chin and middle in canvas pixels,
 * converted from her own picture by the placement's scale and offset. cameraJpeg then stores those
 * upright pixels turned away and adds the EXIF orientation that turns them back, so a reader must
 * apply it.
 */
#include "PortraitCanvas.h"

#include "JpegFile.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

namespace PortraitCanvas {

QImage dataPicture(const QString &name)
{
    QImage image(QDir(QStringLiteral(ORVA_SKIMAGE_DATA)).filePath(name));
    // A null image, which is what loading a missing file gives, is returned unconverted, so
    // callers can test isNull().
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QImage astronaut()
{
    // The function-local static loads the file once; later calls return that same picture.
    static const QImage picture = dataPicture(QStringLiteral("astronaut.png"));
    return picture;
}

Canvas compose(QSize size, const QList<Placement> &placements)
{
    Canvas canvas;
    canvas.picture = QImage(size, QImage::Format_RGB32);
    QPainter painter(&canvas.picture);
    QLinearGradient wall(0, 0, size.width() * 0.3, size.height());
    wall.setColorAt(0, QColor(196, 202, 210));
    wall.setColorAt(1, QColor(120, 128, 140));
    painter.fillRect(canvas.picture.rect(), wall);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage face = astronaut();
    for (const Placement &placement : placements) {
        painter.drawImage(QRectF(placement.topLeft, QSizeF(face.size()) * placement.scale), face);
        // Maps a coordinate in her 512-pixel picture onto the canvas: with scale 4 and top left
        // (1000, 500), eyeY 101 becomes 500 + 404 = 904.
        const auto at = [&placement](double value, double origin) { return origin + value * placement.scale; };
        canvas.heads.append({at(centreX, placement.topLeft.x()), at(eyeY, placement.topLeft.y()),
                             at(crownY, placement.topLeft.y()), at(chinY, placement.topLeft.y())});
    }
    return canvas;
}

QByteArray cameraJpeg(const QImage &upright, int orientation, int quality)
{
    // The turn that orientation asks a reader to make, undone.
    const int readerTurn = orientation == 3 ? 180 : orientation == 6 ? 90 : orientation == 8 ? 270 : 0;
    const QImage stored = readerTurn ? upright.transformed(QTransform().rotate(-readerTurn)) : upright;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // If encoding fails, an empty byte array is returned.
    if (!writer.write(stored))
        return {};
    // Orientation 1 is written without an EXIF segment.
    return orientation == 1 ? bytes : JpegFile::withExifOrientation(bytes, orientation);
}

} // namespace PortraitCanvas

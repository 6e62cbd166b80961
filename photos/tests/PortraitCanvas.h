#pragma once

#include "FaceFraming.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

// Pictures with a real face for the tests: scikit-image's astronaut.png (a public-domain NASA
// portrait, 512 × 512), scaled and placed on camera-size canvases at known places, so that the
// test knows where the head is.
namespace PortraitCanvas {

// The astronaut's head in her own picture, measured by eye: the top of her hair, her chin, the
// line of her eyes and the middle between them.
constexpr double crownY = 15;
constexpr double chinY = 176;
constexpr double eyeY = 101;
constexpr double centreX = 224;

// scikit-image's picture, or a null image when the package is missing.
QImage astronaut();
// Another picture of scikit-image's data, by file name ("coffee.png").
QImage dataPicture(const QString &name);

struct Placement
{
    double scale = 1;
    QPointF topLeft; // where the astronaut's top left corner goes on the canvas
};

struct Canvas
{
    QImage picture;
    QList<FaceFraming::Head> heads; // one per placement, in canvas pixels
};

// A canvas of SIZE with a soft studio-wall gradient and the astronaut at each placement;
// parts of her that fall outside are cut off.
Canvas compose(QSize size, const QList<Placement> &placements);

// The JPEG file a camera would write for UPRIGHT when held turned: its pixels stored turned
// the other way and the EXIF orientation (3, 6 or 8; 1 stores it as it is) saying how to turn
// them back.
QByteArray cameraJpeg(const QImage &upright, int orientation, int quality = 92);

} // namespace PortraitCanvas

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

// Turning a selection of a picture into the stored photo.
namespace PhotoCrop {

// The JPEG quality the photos are stored in.
constexpr int jpegQuality = 90;

// Copies SELECTION of PICTURE at full resolution into a 24-bit image of the selection's size.
// Pixels outside the picture, and the see-through parts of a transparent picture, take
// BACKGROUND. An empty selection gives a null image.
QImage crop(const QImage &picture, const QRect &selection, const QColor &background);

// The complete file of PHOTO as a baseline colour JPEG at jpegQuality. Throws OrvaError when
// PHOTO is null or cannot be encoded.
QByteArray encodeJpeg(const QImage &photo);

} // namespace PhotoCrop

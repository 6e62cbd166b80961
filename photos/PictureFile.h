#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Reading the picture files an operator picks for a trainee's photo.
namespace PictureFile {

// The most memory one decoded picture may take. Qt's readers refuse anything larger before
// they allocate it, so a huge or forged file cannot exhaust the workstation's memory; 512 MiB
// holds a 130-megapixel photo.
constexpr int allocationLimitMiB = 512;

// Reads a picture: first in the format its extension names, then, if that fails, in the
// format its content shows (a JPEG saved as ".png" still loads). A photo's EXIF orientation
// is applied, so a phone picture stands upright. The result is RGB32, or premultiplied ARGB32
// when the picture has transparency. Throws OrvaError naming the file when it cannot be read
// as a picture or is too large.
QImage load(const QString &path);

// A JPEG read in two quick steps, for a folder of camera pictures: a reduced copy to look at,
// then only the region wanted, at full resolution. Both are upright (EXIF applied) and use the
// same coordinates as load(). A file that is no JPEG gives null images: read it with load().
struct Reduced
{
    QImage picture; // at least minimumSide pixels on its longer side unless the file is smaller
    QSize fullSize; // the upright size of the whole picture
    double scale = 1; // the reduced copy's pixels per picture pixel
};
// Throws OrvaError naming the file, as load() does, when the JPEG cannot be read.
Reduced loadReduced(const QString &path, int minimumSide);
// REGION of the upright picture at full resolution; null when the file is no JPEG or the
// region cannot be cut from it. Throws OrvaError naming the file when it cannot be read.
QImage loadRegion(const QString &path, const QRect &region);

// True when FILENAME's extension is one of the picture formats load() reads on this machine.
bool isPictureName(const QString &fileName);

// The file-type filters of the picture dialog: all pictures first, then one entry per
// format, then all files.
QStringList nameFilters();

} // namespace PictureFile

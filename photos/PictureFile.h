#pragma once

#include <QImage>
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

// True when FILENAME's extension is one of the picture formats load() reads on this machine.
bool isPictureName(const QString &fileName);

// The file-type filters of the picture dialog: all pictures first, then one entry per
// format, then all files.
QStringList nameFilters();

} // namespace PictureFile

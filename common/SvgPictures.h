#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The windows' pictures and button icons are SVG files in the resources. They are drawn here,
// not through Qt's SVG image plug-in, so a missing plug-in cannot leave a window blank.
namespace SvgPictures {

// The picture at PATH drawn to fill SIZE (logical pixels), at twice that resolution so its
// edges stay sharp on any screen. With Qt::KeepAspectRatio it keeps its proportions, centred.
QPixmap pixmap(const QString &path, QSize size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// An icon of SIDE × SIDE logical pixels, drawn for normal and double-density screens.
QIcon icon(const QString &path, int side);

// A program's own picture for its windows and the taskbar, drawn at each size desktops ask for
// (16 to 256 px), as the package's icon theme holds it.
QIcon applicationIcon(const QString &path);

} // namespace SvgPictures

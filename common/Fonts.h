#pragma once

#include <QFont>
#include <QString>

namespace Fonts {

// Makes the window fonts known to Qt where the system's font configuration does not list
// them: Tahoma comes with Debian's fonts-wine in a folder fontconfig does not search.
void registerWindowFonts();

// A font as the windows are designed: sizes in points at 96 dots per inch, turned into pixels
// so that text fits the pixel positions of the controls whatever the screen's DPI setting.
QFont designFont(const QString &family, int points, bool bold = false);

} // namespace Fonts

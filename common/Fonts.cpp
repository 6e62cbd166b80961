#include "Fonts.h"

#include "OrvaApp.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <cmath>

namespace {
bool g_syntheticTahomaBold = false;
} // namespace

namespace Fonts {

void registerWindowFonts()
{
    if (g_syntheticTahomaBold || QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return;
    // Only the regular face: Wine's tahomabd.ttf draws its strokes as thin as the regular
    // face, so bold captions would not look bold. Qt emboldens the regular face instead.
    const QStringList files = {OrvaApp::programFolder() + QStringLiteral("/fonts/tahoma.ttf"),
                               QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")};
    for (const QString &file : files) {
        if (QFileInfo::exists(file) && QFontDatabase::addApplicationFont(file) >= 0) {
            g_syntheticTahomaBold = true;
            return;
        }
    }
}

QFont designFont(const QString &family, int points, bool bold)
{
    QFont font(family);
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    // An emboldened face keeps the regular advances; real Tahoma Bold runs wider.
    if (bold && g_syntheticTahomaBold && family.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

} // namespace Fonts

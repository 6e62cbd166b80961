// What a test of the installed package looks at, as pictures:
//   orva_grab_desktop window WINDOW-ID OUT.png
//       the X window WINDOW-ID of another process, as the screen shows it;
//   orva_grab_desktop menu-entry DESKTOP-FILE OUT.png [ICON-FOLDER...]
//       the entry as a menu would show it: its icon looked up by name in the hicolor theme
//       (the ICON-FOLDERs first, then the system's), at 16 to 48 px beside its name, and at
//       256 px. Fails when the theme has no icon of that name at some size.
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "orva_grab_desktop: %s\n", qPrintable(message));
    return 1;
}

// The value of KEY in the [Desktop Entry] group, the Turkish one first.
QString entryValue(const QString &file, const QString &key)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString plain;
    QTextStream text(&in);
    bool inEntry = false;
    while (!text.atEnd()) {
        const QString line = text.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(key + QStringLiteral("[tr]=")))
            return line.mid(key.size() + 5);
        else if (inEntry && line.startsWith(key + QLatin1Char('=')))
            plain = line.mid(key.size() + 1);
    }
    return plain;
}

int menuEntry(const QStringList &arguments)
{
    const QString desktopFile = arguments.at(2);
    const QString name = entryValue(desktopFile, QStringLiteral("Name"));
    const QString iconName = entryValue(desktopFile, QStringLiteral("Icon"));
    if (name.isEmpty() || iconName.isEmpty())
        return fail(QStringLiteral("%1 has no Name or no Icon").arg(desktopFile));
    QStringList searchPaths = arguments.mid(4);
    searchPaths.append(QStringLiteral("/usr/share/icons"));
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull())
        return fail(QStringLiteral("the hicolor theme has no icon %1").arg(iconName));

    const QList<int> sides = {16, 22, 24, 32, 48};
    QImage image(560, 300, QImage::Format_ARGB32);
    image.fill(QColor(0xf2, 0xf2, 0xf2));
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    int y = 12;
    for (const int side : sides) {
        // Drawn for that size, not scaled from another.
        if (!icon.availableSizes().contains(QSize(side, side)))
            return fail(QStringLiteral("the icon %1 has no picture of %2 px").arg(iconName).arg(side));
        const QPixmap pixmap = icon.pixmap(side, side);
        painter.drawPixmap(12, y, pixmap);
        font.setPixelSize(std::max(11, side * 2 / 3));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(12 + side + 8, y, 240, side), Qt::AlignVCenter, name);
        y += side + 10;
    }
    painter.drawPixmap(292, 22, icon.pixmap(256, 256));
    painter.end();
    return image.save(arguments.at(3)) ? 0 : fail(QStringLiteral("cannot write %1").arg(arguments.at(3)));
}

int window(const QStringList &arguments)
{
    bool ok = false;
    const WId id = arguments.at(2).toULongLong(&ok, 0);
    if (!ok)
        return fail(QStringLiteral("%1 is no window id").arg(arguments.at(2)));
    const QPixmap grab = QGuiApplication::primaryScreen()->grabWindow(id);
    if (grab.isNull())
        return fail(QStringLiteral("window %1 could not be grabbed").arg(arguments.at(2)));
    return grab.save(arguments.at(3)) ? 0 : fail(QStringLiteral("cannot write %1").arg(arguments.at(3)));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("window"))
        return window(arguments);
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("menu-entry"))
        return menuEntry(arguments);
    std::fprintf(stderr,
                 "usage: orva_grab_desktop window WINDOW-ID OUT.png\n"
                 "       orva_grab_desktop menu-entry DESKTOP-FILE OUT.png [ICON-FOLDER...]\n");
    return 2;
}

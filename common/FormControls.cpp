/*
 * Builds the labels, pictures and push buttons that the windows place at fixed pixel positions.
 * Each control is created as a child of PARENT, which owns it, and gets an object name. Captions
 * use Fonts::designFont with Tahoma, and pictures come from SvgPictures.
 */
#include "FormControls.h"

#include "Fonts.h"
#include "SvgPictures.h"

#include <QLabel>
#include <QPushButton>

namespace FormControls {

QLabel *label(const char *name, const QString &text, QPoint position, int points, bool bold, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    if (name)
        result->setObjectName(QLatin1String(name));
    result->setFont(Fonts::designFont(QStringLiteral("Tahoma"), points, bold));
    result->move(position);
    // This runs after the font is set, so the size fits the text as drawn in the design font.
    result->adjustSize();
    return result;
}

QLabel *picture(const char *name, const QString &svg, const QRect &geometry, QWidget *parent)
{
    auto *result = new QLabel(parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(geometry);
    // SvgPictures draws the pixmap at twice the geometry's size, and scaling makes the label show
    // it over exactly that geometry.
    result->setScaledContents(true);
    result->setPixmap(SvgPictures::pixmap(svg, geometry.size()));
    return result;
}

QPushButton *button(const char *name, const QString &caption, const QRect &geometry, QWidget *parent, int points,
                    bool bold)
{
    auto *result = new QPushButton(caption, parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(geometry);
    if (points > 0)
        result->setFont(Fonts::designFont(QStringLiteral("Tahoma"), points, bold));
    result->setCursor(Qt::PointingHandCursor);
    // Without this the button would become the default while it has focus, and Enter would press
    // it.
    result->setAutoDefault(false);
    return result;
}

} // namespace FormControls

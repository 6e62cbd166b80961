#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The controls every window places at its designed pixel positions, made one way.
namespace FormControls {

// A caption in Tahoma of POINTS (bold or not) at POSITION, sized to its text. NAME may be null.
QLabel *label(const char *name, const QString &text, QPoint position, int points, bool bold, QWidget *parent);

// The SVG picture at SVG stretched over GEOMETRY.
QLabel *picture(const char *name, const QString &svg, const QRect &geometry, QWidget *parent);

// A push button with a hand cursor that never acts as the dialog's default button; POINTS and
// BOLD give its Tahoma caption font, 0 points keeps the window's font.
QPushButton *button(const char *name, const QString &caption, const QRect &geometry, QWidget *parent, int points = 0,
                    bool bold = false);

} // namespace FormControls

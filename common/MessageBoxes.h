#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every information, question and error box of the program goes through here, so that the
// captions follow one rule and tests can read each box and answer it.
namespace MessageBoxes {

// A message with one OK button, captioned with the application title.
void information(QWidget *parent, const QString &text);

// A Yes/No question with a caption of its own, without an icon unless one is asked for; true
// when answered Yes.
bool question(QWidget *parent, const QString &caption, const QString &text,
              QMessageBox::Icon icon = QMessageBox::NoIcon);

// A Yes/No/Cancel question with a caption of its own, for "save before closing?": Yes, No,
// or Cancel (also Escape and the close box).
QMessageBox::StandardButton askYesNoCancel(QWidget *parent, const QString &caption, const QString &text);

// A question whose answers are standard buttons with captions of their own, such as Yes
// "Taşı", No "Boş Başla", Cancel "Vazgeç", in the order given. Enter presses DEFAULTBUTTON;
// Escape and the close box answer Cancel when it is offered, else No. DETAILS, when not empty,
// stand behind the box's details button, for a list too long for the question itself.
struct Answer
{
    QMessageBox::StandardButton button;
    QString caption;
};
QMessageBox::StandardButton ask(QWidget *parent, const QString &caption, const QString &text,
                                const QList<Answer> &answers, QMessageBox::StandardButton defaultButton,
                                const QString &details = QString(), QMessageBox::Icon icon = QMessageBox::Question);

// The default error box: the application title as caption, a stop icon, one OK button.
void error(QWidget *parent, const QString &text);

// Called with each box after it is set up and before it runs modally. A test reads the box
// and schedules a click on one of its buttons; without an observer the box waits for the user.
using Observer = std::function<void(QMessageBox &box)>;
void setObserver(Observer observer);

// The command boundary: runs a command of a window and shows an error it raises in the
// default error box with the error's own text. The window stays usable.
void runCommand(QWidget *parent, const std::function<void()> &command);

} // namespace MessageBoxes

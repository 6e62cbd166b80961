/*
 * Builds and runs every modal message box through one path. Each box gets the same object name and
 * plain-text formatting, and is handed to the observer, when one is set, just before exec(). show
 * serves the fixed button sets, ask builds a box from captioned answers, and runCommand turns a
 * thrown error into an error box.
 */
#include "MessageBoxes.h"

#include "OrvaApp.h"
#include "OrvaError.h"

#include <QPushButton>

namespace {

MessageBoxes::Observer &observer()
{
    // Built on first use, so setObserver and every box share one instance; it stays empty until a
    // test sets one.
    static MessageBoxes::Observer instance;
    return instance;
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                                 QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Plain text, so a message holding '<' is never read as rich text.
    box.setTextFormat(Qt::PlainText);
    if (observer())
        observer()(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

namespace MessageBoxes {

void information(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::NoIcon, OrvaApp::title(), text, QMessageBox::Ok);
}

bool question(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon)
{
    return show(parent, icon, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton askYesNoCancel(QWidget *parent, const QString &caption, const QString &text)
{
    const auto answer =
        show(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Any other result, such as the close box, counts as Cancel.
    return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
}

QMessageBox::StandardButton ask(QWidget *parent, const QString &caption, const QString &text,
                                const QList<Answer> &answers, QMessageBox::StandardButton defaultButton,
                                const QString &details, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText);
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    for (const Answer &answer : answers) {
        box.addButton(answer.button);
        if (QAbstractButton *button = box.button(answer.button))
            button->setText(answer.caption);
        // Cancel always becomes the escape answer; No becomes it only when no Cancel came before
        // it. For Yes, No, Cancel the escape is Cancel; for Yes, No it is No.
        if (answer.button == QMessageBox::Cancel
            || (answer.button == QMessageBox::No && escape == QMessageBox::NoButton))
            escape = answer.button;
    }
    if (box.button(defaultButton))
        box.setDefaultButton(defaultButton);
    if (escape != QMessageBox::NoButton)
        box.setEscapeButton(escape);
    if (!details.isEmpty())
        box.setDetailedText(details);
    if (observer())
        observer()(box);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Answer &offered : answers) {
        if (offered.button == answer)
            return answer;
    }
    // A result that matches no offered answer, such as the close box, counts as the escape answer,
    // which is NoButton when neither Cancel nor No was offered.
    return escape;
}

void error(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Critical, OrvaApp::title(), text, QMessageBox::Ok);
}

void setObserver(Observer newObserver)
{
    observer() = std::move(newObserver);
}

void runCommand(QWidget *parent, const std::function<void()> &command)
{
    try {
        command();
    } catch (const OrvaError &e) {
        error(parent, e.message());
    } catch (const std::exception &e) {
        error(parent, QString::fromUtf8(e.what()));
    }
}

} // namespace MessageBoxes

#include "MessageBoxes.h"

#include "OrvaApp.h"
#include "OrvaError.h"

#include <QPushButton>

namespace {

MessageBoxes::Observer &observer()
{
    static MessageBoxes::Observer instance;
    return instance;
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                                 QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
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
    return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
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

/*
 * Hooks every message box through MessageBoxes::setObserver. Each box is recorded, then answered
 * by a deferred click on the queued button or, failing that, a rejecting one. The destructor
 * clears the observer so no box reaches a destroyed spy.
 */
#include "MessageBoxSpy.h"

#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

MessageBoxSpy::MessageBoxSpy()
{
    MessageBoxes::setObserver([this](QMessageBox &box) {
        m_boxes.append({box.icon(), box.windowTitle(), box.text(), box.standardButtons()});
        QAbstractButton *button = nullptr;
        // A queued answer is used up even when the box has no such button; the fallback then
        // answers.
        if (!m_answers.isEmpty())
            button = box.button(m_answers.takeFirst());
        if (!button) {
            // What Escape would press: No for a question, OK for a message.
            const QList<QAbstractButton *> buttons = box.buttons();
            // The last button with the No or Reject role wins; when there is none, the first
            // button is used.
            for (QAbstractButton *candidate : buttons) {
                const auto role = box.buttonRole(candidate);
                if (role == QMessageBox::NoRole || role == QMessageBox::RejectRole)
                    button = candidate;
            }
            if (!button)
                button = buttons.value(0);
        }
        // The QPointer skips the click if the button is deleted before the timer fires.
        QPointer<QAbstractButton> target(button);
        // The click has to reach the box after exec() has shown it.
        QTimer::singleShot(0, button, [target] {
            if (target)
                QTest::mouseClick(target, Qt::LeftButton);
        });
    });
}

MessageBoxSpy::~MessageBoxSpy()
{
    MessageBoxes::setObserver({});
}

void MessageBoxSpy::answerNext(QMessageBox::StandardButton button)
{
    m_answers.append(button);
}

QStringList MessageBoxSpy::texts() const
{
    QStringList result;
    for (const Box &box : m_boxes)
        result.append(box.text);
    return result;
}

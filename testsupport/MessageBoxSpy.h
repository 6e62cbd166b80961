#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

// Watches every message box of the program while it lives: records what each box says and
// answers it by clicking one of its real buttons once the box is on screen.
class MessageBoxSpy
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxSpy();
    ~MessageBoxSpy();
    MessageBoxSpy(const MessageBoxSpy &) = delete;
    MessageBoxSpy &operator=(const MessageBoxSpy &) = delete;

    // The answers to the next boxes, in order. A box without a queued answer gets what Escape
    // would press: No for a question, OK for a message.
    void answerNext(QMessageBox::StandardButton button);

    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    void clear() { m_boxes.clear(); }

private:
    QList<Box> m_boxes;
    QList<QMessageBox::StandardButton> m_answers;
};

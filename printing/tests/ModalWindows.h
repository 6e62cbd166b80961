#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs ACTION on the next modal window of type T once it is on screen; gives up after a few
// seconds (the caller's check then fails) and closes whatever modal window is open, so a test
// never hangs on a window it did not expect. A test that expects no window stops the watch by
// deleting the timer returned, which is gone once the watch has ended.
template<typename T> QPointer<QTimer> whenModal(std::function<void(T *)> action, std::shared_ptr<bool> seen = {})
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, attempts, seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *window = qobject_cast<T *>(modal); window && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            if (seen)
                *seen = true;
            action(window);
        } else if (++*attempts > 400) {
            timer->stop();
            timer->deleteLater();
            if (modal)
                modal->close();
        }
    });
    timer->start();
    return timer;
}

#pragma once
// Acting on a modal window from a test: exec() blocks, so the test's step
// runs from a timer once the window is the active modal one.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` once, from the event loop, as soon as a modal window of type W
// is active. The watcher deletes itself after acting.
template <class W>
void WhenActiveModal(std::function<void(W &)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        act(*window);
    });
    poll->start();
}

// Shows `window` with exec() and runs `act` once it is the active modal
// window. A window that `act` leaves open ends with `leftOpenResult`.
template <class W>
int ExecAndAct(W &window, const std::function<void(W &)> &act, int leftOpenResult)
{
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &window)
            return;
        poll.stop();
        act(window);
        if (window.isVisible())
            window.done(leftOpenResult);
    });
    poll.start();
    return window.exec();
}

// Wakes the event loop at a time on the steady clock, once per wakeAt().
//
// The actuator's clock waits in the event loop, not in a sleep or a spin, so
// that keys, paints and a screen reader's requests are served while it waits.
// How precisely the loop can be woken depends on the platform: create() gives
// the best one it has.
#pragma once

#include <QObject>

#include <chrono>

class DeadlineWaker : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // The platform's most precise waker: a timerfd on Linux, a precise Qt
    // timer elsewhere (and on Linux, where a timerfd cannot be had).
    static DeadlineWaker* create(QObject* parent);

    // Replaces any earlier wake-up. Never wakes before `time`; one in the
    // past wakes on the event loop's next round.
    virtual void wakeAt(Clock::time_point time) = 0;
    virtual void cancel() = 0;

signals:
    void woken();

protected:
    explicit DeadlineWaker(QObject* parent = nullptr) : QObject(parent) {}
};

// The portable waker: a precise Qt timer. Its intervals are whole
// milliseconds, rounded up here, and a timer that fires before the deadline
// all the same is set again for the rest, so that it never wakes before its
// time; the event dispatcher may round the time left up once more: a wake-up
// comes up to about 2 ms late.
#pragma once

#include "ui/clock/DeadlineWaker.h"

class PreciseTimerWaker final : public DeadlineWaker {
    Q_OBJECT

public:
    using Now = Clock::time_point (*)();

    explicit PreciseTimerWaker(QObject* parent = nullptr)
        : PreciseTimerWaker(&Clock::now, parent) {}
    // A clock of the caller's in place of the steady clock. The deadline and
    // the time left are read on it, so that a timer firing early can be had
    // on any platform, not only where Qt's timers count on another clock.
    PreciseTimerWaker(Now now, QObject* parent) : DeadlineWaker(parent), now_(now) {}
    ~PreciseTimerWaker() override;
    Q_DISABLE_COPY_MOVE(PreciseTimerWaker)

    void wakeAt(Clock::time_point time) override;
    void cancel() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Now now_;
    int timerId_ = 0;
    Clock::time_point deadline_;
};

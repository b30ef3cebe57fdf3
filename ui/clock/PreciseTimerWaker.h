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
    explicit PreciseTimerWaker(QObject* parent = nullptr) : DeadlineWaker(parent) {}
    ~PreciseTimerWaker() override;
    Q_DISABLE_COPY_MOVE(PreciseTimerWaker)

    void wakeAt(Clock::time_point time) override;
    void cancel() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int timerId_ = 0;
    Clock::time_point deadline_;
};

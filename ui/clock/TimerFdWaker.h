// Linux's waker: a timerfd armed with an absolute time on CLOCK_MONOTONIC,
// the clock std::chrono::steady_clock reads there, and watched by the event
// loop like any other file. The kernel wakes the loop at that time to the
// microsecond, with no millisecond rounding in between and no timer slack
// (a timerfd's expiry is exact; only sleeps and poll timeouts get slack).
#pragma once

#include "ui/clock/DeadlineWaker.h"

class QSocketNotifier;

class TimerFdWaker final : public DeadlineWaker {
    Q_OBJECT

public:
    // isValid() tells whether the kernel gave a timerfd.
    explicit TimerFdWaker(QObject* parent);
    ~TimerFdWaker() override;
    Q_DISABLE_COPY_MOVE(TimerFdWaker)

    bool isValid() const { return fd_ >= 0; }
    void wakeAt(Clock::time_point time) override;
    void cancel() override;

private:
    void expired();
    void arm(Clock::time_point time);

    int fd_;
    Clock::time_point due_ = Clock::time_point::max(); // max: not armed
    bool rearmed_ = false; // aimed again or cancelled since the last wake-up
    QSocketNotifier* notifier_ = nullptr;
};

#include "ui/clock/PreciseTimerWaker.h"

#include <QTimerEvent>

#include <algorithm>

using namespace std::chrono;

PreciseTimerWaker::~PreciseTimerWaker() {
    cancel();
}

void PreciseTimerWaker::wakeAt(Clock::time_point time) {
    cancel();
    // Rounded up: a Qt timer's interval is whole milliseconds, and an early
    // wake-up would be an early tick.
    const auto left = std::max(ceil<milliseconds>(time - now_()), milliseconds(0));
    deadline_ = time;
    timerId_ = startTimer(left, Qt::PreciseTimer);
}

void PreciseTimerWaker::cancel() {
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
}

void PreciseTimerWaker::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_) {
        DeadlineWaker::timerEvent(event);
        return;
    }
    // A timer of whole milliseconds counted on another clock may still fire
    // before the deadline (Wine's does, by up to a millisecond): the rest is
    // waited out.
    if (now_() < deadline_) {
        wakeAt(deadline_);
        return;
    }
    cancel(); // one wake-up per wakeAt()
    emit woken();
}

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
    const auto left = std::max(ceil<milliseconds>(time - Clock::now()), milliseconds(0));
    timerId_ = startTimer(left, Qt::PreciseTimer);
}

void PreciseTimerWaker::cancel() {
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
}

void PreciseTimerWaker::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_)
        return DeadlineWaker::timerEvent(event);
    cancel(); // one wake-up per wakeAt()
    emit woken();
}

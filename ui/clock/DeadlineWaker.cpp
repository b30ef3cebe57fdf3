/*
 * Tries a timerfd unless REGULATION_PORTABLE_WAKER compiles it out, and falls back to a Qt timer
 * when none was had.
 */
#include "ui/clock/DeadlineWaker.h"

#include "ui/clock/PreciseTimerWaker.h"

#ifndef REGULATION_PORTABLE_WAKER
#include "ui/clock/TimerFdWaker.h"
#endif

DeadlineWaker* DeadlineWaker::create(QObject* parent) {
#ifndef REGULATION_PORTABLE_WAKER
    auto* timerFd = new TimerFdWaker(parent);
    if (timerFd->isValid())
        return timerFd;
    delete timerFd;
#endif
    return new PreciseTimerWaker(parent);
}

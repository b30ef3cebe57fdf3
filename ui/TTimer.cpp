#include "ui/TTimer.h"

#include <QTimerEvent>

#include <algorithm>
#include <thread>

using namespace std::chrono;

namespace {

// A precise Qt timer is rounded up to a whole millisecond and then lands up
// to the system's timer slack later: waking this much before the deadline
// leaves the last stretch to waitForDeadline().
constexpr TTimer::Clock::duration WakeMargin = 1200us;

// A sleep's overshoot before any has been measured: the usual default timer
// slack of a desktop thread.
constexpr TTimer::Clock::duration TypicalOvershoot = 50us;

// Beyond this the machine is busy rather than the sleep imprecise; aiming
// earlier would only spin longer.
constexpr TTimer::Clock::duration MaxOvershoot = 200us;

} // namespace

TTimer::TTimer(QObject* parent) : QObject(parent), sleepOvershoot_(TypicalOvershoot) {}

void TTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
}

void TTimer::start() {
    stop();
    deadline_ = Clock::now() + milliseconds(interval_);
    active_ = true;
    arm();
}

void TTimer::stop() {
    if (wakeId_ != 0)
        killTimer(wakeId_);
    wakeId_ = 0;
    active_ = false;
}

void TTimer::arm() {
    // Whole milliseconds, rounded down, so that the wake-up never lands
    // after the deadline; 0 wakes on the event loop's next round.
    const auto early = duration_cast<milliseconds>(deadline_ - Clock::now() - WakeMargin);
    wakeId_ = startTimer(std::max(early, milliseconds(0)), Qt::PreciseTimer);
}

void TTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != wakeId_)
        return QObject::timerEvent(event);
    killTimer(wakeId_);
    wakeId_ = 0;
    waitForDeadline();
    // Left running by the handler: the next deadline follows this one, as a
    // repeating timer's would, but never lies in the past.
    const Clock::time_point fired = deadline_;
    emit timeout();
    if (active_ && wakeId_ == 0) {
        deadline_ = std::max(fired + milliseconds(interval_), Clock::now());
        arm();
    }
}

void TTimer::waitForDeadline() {
    const Clock::time_point aim = deadline_ - sleepOvershoot_;
    if (Clock::now() < aim) {
        std::this_thread::sleep_until(aim);
        // Follow the overshoot slowly, so that one late wake-up (a busy
        // machine) does not make every later sleep aim too early.
        const auto overshoot = Clock::now() - aim;
        sleepOvershoot_ =
            std::min(sleepOvershoot_ + (overshoot - sleepOvershoot_) / 8, MaxOvershoot);
    }
    while (Clock::now() < deadline_) {
        // The last few microseconds: a sleep could not end this precisely.
    }
}

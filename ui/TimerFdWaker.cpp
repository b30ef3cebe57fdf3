#include "ui/TimerFdWaker.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

using namespace std::chrono;

TimerFdWaker::TimerFdWaker(QObject* parent)
    : DeadlineWaker(parent), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TimerFdWaker::expired);
}

TimerFdWaker::~TimerFdWaker() {
    if (fd_ < 0)
        return;
    delete notifier_; // before the descriptor it watches is closed
    ::close(fd_);
}

void TimerFdWaker::wakeAt(Clock::time_point time) {
    // 0 disarms a timerfd: a time at or before the clock's origin is still a
    // time in the past, so it is armed one nanosecond after the origin.
    arm(std::max(time, Clock::time_point(nanoseconds(1))));
}

void TimerFdWaker::cancel() {
    arm(Clock::time_point());
}

void TimerFdWaker::arm(Clock::time_point time) const {
    static_assert(Clock::is_steady);
    const auto since = time.time_since_epoch();
    const auto whole = duration_cast<seconds>(since);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(whole.count());
    spec.it_value.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(since - whole).count());
    // Re-arming also clears an expiry not yet read, so that a wake-up already
    // due for the time before is not taken for this one.
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void TimerFdWaker::expired() {
    // Nothing to read: the timerfd was re-armed or disarmed after the event
    // loop saw it ready.
    std::uint64_t expirations = 0;
    if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations)
        return;
    emit woken();
}

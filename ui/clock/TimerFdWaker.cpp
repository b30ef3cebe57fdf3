#include "ui/clock/TimerFdWaker.h"

#include <QPointer>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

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
    due_ = time;
    // 0 disarms a timerfd: a time at or before the clock's origin is still a
    // time in the past, so it is armed one nanosecond after the origin.
    arm(std::max(time, Clock::time_point(nanoseconds(1))));
}

void TimerFdWaker::cancel() {
    due_ = Clock::time_point::max();
    arm(Clock::time_point());
}

void TimerFdWaker::arm(Clock::time_point time) {
    rearmed_ = true;
    static_assert(Clock::is_steady);
    const auto since = time.time_since_epoch();
    const auto whole = duration_cast<seconds>(since);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(whole.count());
    spec.it_value.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(since - whole).count());
    // Setting the time also clears an expiry not yet read: the timerfd is
    // readable again only once this time has come.
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void TimerFdWaker::expired() {
    // Re-armed for a later time, or disarmed, after the event loop saw it
    // ready: this wake-up is no longer due.
    if (Clock::now() < due_)
        return;
    // The expiry is never read: a system call a tick saved. Whoever is woken
    // usually aims the waker again at once, which clears it; otherwise it is
    // disarmed here, since the event loop would see it ready on every round.
    const QPointer<TimerFdWaker> alive(this);
    rearmed_ = false;
    emit woken();
    if (alive && !rearmed_)
        cancel();
}

#include "ui/TTimer.h"

#include "ui/DeadlineWaker.h"

#include <algorithm>

using namespace std::chrono;

namespace {

// One wake-up's lateness counts at most this much in what is learnt: a stall
// of the whole machine (a paint, another process) says nothing about how late
// the loop usually wakes, and must not make every later tick come early.
constexpr TTimer::Clock::duration MaxLatenessCounted = 500us;

// The lead follows the lateness by an eighth of each wake-up's, smoothing out
// the jitter of single wake-ups over the last dozen or so.
constexpr int LeadSmoothing = 8;

// Half the shortest interval the window uses (2 ms at a travel of 1 s).
constexpr TTimer::Clock::duration MaxLead = 1ms;

} // namespace

TTimer::TTimer(QObject* parent) : TTimer(&Clock::now, nullptr, parent) {}

TTimer::TTimer(Now now, DeadlineWaker* waker, QObject* parent)
    : QObject(parent), now_(now), waker_(waker ? waker : DeadlineWaker::create(this)) {
    waker_->setParent(this);
    connect(waker_, &DeadlineWaker::woken, this, &TTimer::woken);
}

void TTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
}

void TTimer::start() {
    stop();
    deadline_ = now_() + milliseconds(interval_);
    active_ = true;
    arm();
}

void TTimer::stop() {
    if (armed_)
        waker_->cancel();
    armed_ = false;
    active_ = false;
}

void TTimer::arm() {
    aim_ = deadline_ - lead_;
    armed_ = true;
    waker_->wakeAt(aim_);
}

void TTimer::woken() {
    if (!armed_)
        return;
    const Clock::time_point woke = now_();
    if (woke < aim_) { // a waker's early wake-up: wait on for the aim
        waker_->wakeAt(aim_);
        return;
    }
    armed_ = false;

    // Aimed at the deadline less the lead, a wake-up lands on the deadline
    // when it is as late as those before it: the lead follows the lateness
    // seen, so that the ticks come on time on average.
    const auto lateness = std::clamp(woke - deadline_, -MaxLatenessCounted, MaxLatenessCounted);
    lead_ = std::clamp(lead_ + lateness / LeadSmoothing, Clock::duration(0), MaxLead);

    // Left running by the handler: the next deadline follows this one, as a
    // repeating timer's would, but never lies in the past.
    const Clock::time_point due = deadline_;
    emit timeout();
    if (active_ && !armed_) {
        deadline_ = std::max(due + milliseconds(interval_), now_());
        arm();
    }
}

#include "ui/clock/TTimer.h"

#include "ui/clock/DeadlineWaker.h"

#include <QPointer>

#include <algorithm>
#include <vector>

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

// The timers of this thread, whose due ticks one wake-up gives in order.
std::vector<TTimer*>& timersOfThisThread() {
    thread_local std::vector<TTimer*> timers;
    return timers;
}

} // namespace

TTimer::TTimer(QObject* parent) : TTimer(&Clock::now, nullptr, parent) {}

TTimer::TTimer(Now now, DeadlineWaker* waker, QObject* parent)
    : QObject(parent), now_(now), waker_(waker ? waker : DeadlineWaker::create(this)) {
    waker_->setParent(this);
    connect(waker_, &DeadlineWaker::woken, this, &TTimer::woken);
    timersOfThisThread().push_back(this);
}

TTimer::~TTimer() {
    auto& timers = timersOfThisThread();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void TTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
}

void TTimer::start() {
    stop();
    // In the handler of a late tick, now is counted as if the tick had come
    // on its deadline.
    deadline_ = now_() - (ticking_ ? lateness_ : Clock::duration(0)) + milliseconds(interval_);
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

    // Aimed at the deadline less the lead, a wake-up lands on the deadline
    // when it is as late as those before it: the lead follows the lateness
    // seen, so that the ticks come on time on average.
    const auto lateness = std::clamp(woke - deadline_, -MaxLatenessCounted, MaxLatenessCounted);
    lead_ = std::clamp(lead_ + lateness / LeadSmoothing, Clock::duration(0), MaxLead);

    tickDue(this, woke);
}

void TTimer::tickDue(TTimer* first, Clock::time_point woke) {
    // A timer with no interval would be due again at once: it waits for its
    // waker, on the loop's next round, as do ticks that fall due after `woke`.
    auto due = [woke](const TTimer* timer) {
        return timer->armed_ && timer->interval_ > 0 && timer->deadline_ < woke;
    };
    QPointer<TTimer> woken = first;
    for (;;) {
        TTimer* next = woken && woken->armed_ ? woken.data() : nullptr;
        for (TTimer* timer : timersOfThisThread())
            if (due(timer) && (!next || timer->deadline_ < next->deadline_))
                next = timer;
        if (!next)
            return;
        if (next == woken)
            woken = nullptr;
        next->tick();
    }
}

void TTimer::tick() {
    armed_ = false;
    const Clock::duration late = now_() - deadline_;
    lateness_ = late <= MaxCatchUp ? late : Clock::duration(0);

    // Left running by the handler: the next deadline follows this one, as a
    // repeating timer's would, but never lies in the past.
    const Clock::time_point due = deadline_;
    const QPointer<TTimer> alive = this;
    ticking_ = true;
    emit timeout();
    if (!alive)
        return;
    ticking_ = false;
    if (active_ && !armed_) {
        deadline_ = std::max(due + milliseconds(interval_), now_());
        arm();
    }
}

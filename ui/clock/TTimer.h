// The actuator's clock: a timer that keeps its deadline on the steady clock to
// within the event loop's own wake-up time, without holding up the loop.
//
// Each start() sets the deadline one interval from now. The event loop is
// woken at the deadline by a DeadlineWaker, aimed earlier by the lateness its
// wake-ups have shown so far, so that the ticks come on time on average.
// Nothing sleeps or spins in the window's thread while the timer waits.
//
// A tick is timed on its deadline, not on when the loop woke for it: a
// start() in its handler counts the next interval from the handler's end as
// if the tick had come on time. A late wake-up therefore does not push every
// later tick back, and a tick that falls due before the loop wakes is given
// at once. When the loop wakes, the due ticks of all the timers of its thread
// are given earliest first, so the actuator's ticks and the regulation
// period keep their order. Only a tick more than MaxCatchUp late, a stall of
// the machine, is timed from when it came.
#pragma once

#include <QObject>

#include <chrono>

class DeadlineWaker;

class TTimer : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();

    // The most a tick is timed before it came: one later than this was held
    // up by a stall of the machine (a suspend, a debugger), and catching up
    // would move the valve in a burst the operator never saw.
    static constexpr Clock::duration MaxCatchUp = std::chrono::milliseconds(100);

    explicit TTimer(QObject* parent = nullptr);
    // A clock and a waker of the caller's, in place of the steady clock and
    // the platform's waker. The timer takes the waker over.
    TTimer(Now now, DeadlineWaker* waker, QObject* parent = nullptr);
    ~TTimer() override;
    Q_DISABLE_COPY_MOVE(TTimer)

    int interval() const { return interval_; } // ms
    void setInterval(int milliseconds);
    bool isActive() const { return active_; }
    void start();
    void stop();

    // When the next timeout is due, while active.
    Clock::time_point deadline() const { return deadline_; }
    // How much before the deadline the event loop is woken: the wake-ups'
    // usual lateness, learnt as the timer runs.
    Clock::duration lead() const { return lead_; }

signals:
    // Emitted once per interval while the timer runs; a handler that stops
    // and starts it again makes the next interval begin when it ends.
    void timeout();

private:
    void arm();
    void woken();
    void tick();
    // Gives the ticks of this thread's timers that are due by `woke`, earliest
    // first; `first`'s tick is given in its turn even if its deadline is a
    // lead's length ahead.
    static void tickDue(TTimer* first, Clock::time_point woke);

    Now now_;
    DeadlineWaker* waker_;
    int interval_ = 0;
    bool active_ = false;
    bool armed_ = false; // a wake-up is due from the waker
    Clock::time_point deadline_;
    Clock::time_point aim_; // when the waker was asked to wake the loop
    Clock::duration lead_{0};
    // While the handler of a tick runs: how late the tick came, by which the
    // handler's clock is set back to the tick's deadline.
    bool ticking_ = false;
    Clock::duration lateness_{0};
};

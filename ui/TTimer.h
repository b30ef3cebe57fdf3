// The actuator's clock: a timer that keeps its deadline on the steady clock to
// within the event loop's own wake-up time, without holding up the loop.
//
// Each start() sets the deadline one interval from now. The event loop is
// woken at the deadline by a DeadlineWaker, aimed earlier by the lateness its
// wake-ups have shown so far, so that the ticks come on time on average.
// Nothing sleeps or spins in the window's thread while the timer waits.
#pragma once

#include <QObject>

#include <chrono>

class DeadlineWaker;

class TTimer : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();

    explicit TTimer(QObject* parent = nullptr);
    // A clock and a waker of the caller's, in place of the steady clock and
    // the platform's waker. The timer takes the waker over.
    TTimer(Now now, DeadlineWaker* waker, QObject* parent = nullptr);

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

    Now now_;
    DeadlineWaker* waker_;
    int interval_ = 0;
    bool active_ = false;
    bool armed_ = false; // a wake-up is due from the waker
    Clock::time_point deadline_;
    Clock::time_point aim_; // when the waker was asked to wake the loop
    Clock::duration lead_{0};
};

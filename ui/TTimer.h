// A timer that keeps its deadline on the steady clock to a few microseconds.
//
// Each start() sets the deadline one interval from now. The event loop is
// woken a little before it (a Qt precise timer lands up to a millisecond
// late, and its intervals are whole milliseconds), and the rest is waited
// out here: a sleep aimed at the deadline less the sleep's usual overshoot,
// then a short spin. timeout() is emitted at the deadline, not after it.
#pragma once

#include <QObject>

#include <chrono>

class TTimer : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    explicit TTimer(QObject* parent = nullptr);

    int interval() const { return interval_; } // ms
    void setInterval(int milliseconds);
    bool isActive() const { return active_; }
    void start();
    void stop();

signals:
    // Emitted once per interval while the timer runs; a handler that stops
    // and starts it again makes the next interval begin when it ends.
    void timeout();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void arm();
    void waitForDeadline();

    int interval_ = 0;
    bool active_ = false;
    int wakeId_ = 0; // the event loop's timer that wakes us before the deadline
    Clock::time_point deadline_;
    Clock::duration sleepOvershoot_; // how late a sleep usually ends, learnt as we go
};

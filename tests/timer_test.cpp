// The window's timer: never early, stopped means stopped, and a timer left
// running repeats.
#include "ui/TTimer.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

using Clock = TTimer::Clock;
using std::chrono::milliseconds;

class TimerTest : public QObject {
    Q_OBJECT

private slots:
    // Restarted from its own handler, as the window does, each timeout comes
    // no earlier than one interval after the restart, whatever the interval
    // (the shortest ones wake the event loop at once and wait out the rest).
    void neverBeforeItsDeadline() {
        TTimer timer;
        std::vector<Clock::duration> early;
        Clock::time_point deadline;
        int ticks = 0;
        const int intervals[] = {0, 1, 2, 3, 7, 20};
        connect(&timer, &TTimer::timeout, [&] {
            timer.stop();
            if (Clock::now() < deadline)
                early.push_back(deadline - Clock::now());
            if (++ticks == 60)
                return;
            timer.setInterval(intervals[ticks % 6]);
            deadline = Clock::now() + milliseconds(timer.interval());
            timer.start();
        });
        timer.setInterval(intervals[0]);
        deadline = Clock::now();
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 60, 10000);
        QCOMPARE(early.size(), size_t(0));
        QVERIFY(!timer.isActive());
    }

    void stoppedTimerStaysSilent() {
        TTimer timer;
        QSignalSpy spy(&timer, &TTimer::timeout);
        timer.setInterval(5);
        timer.start();
        QVERIFY(timer.isActive());
        timer.stop();
        QVERIFY(!timer.isActive());
        QTest::qWait(50);
        QCOMPARE(spy.count(), 0);
    }

    void leftRunningItRepeats() {
        TTimer timer;
        QSignalSpy spy(&timer, &TTimer::timeout);
        timer.setInterval(2);
        timer.start();
        QTRY_VERIFY(spy.count() >= 5);
        QVERIFY(timer.isActive());
        timer.stop();
    }
};

QTEST_GUILESS_MAIN(TimerTest)
#include "timer_test.moc"

// The actuator's clock. Its rules are checked against a clock and a waker the
// test controls: when the next tick is due, and how the wake-ups' lateness is
// learnt. The real wakers are checked for what no fake can show: that they
// wake the event loop, and never before their time. The Qt timer's waker is
// also run on the test's clock, on which its timer can fire early anywhere.
#include "ui/clock/DeadlineWaker.h"
#include "ui/clock/PreciseTimerWaker.h"
#include "ui/clock/TTimer.h"
#ifndef REGULATION_PORTABLE_WAKER
#include "ui/clock/TimerFdWaker.h"
#endif

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using Clock = TTimer::Clock;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// The timer reads its clock through a plain function: the time it tells
// lives here.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
Clock::time_point testNow;
Clock::time_point readTestNow() {
    return testNow;
}

// Wakes the loop only when the test says so, and tells when it was asked to.
class TestWaker final : public DeadlineWaker {
public:
    std::optional<Clock::time_point> due;
    int requests = 0;

    void wakeAt(Clock::time_point time) override {
        due = time;
        ++requests;
    }
    void cancel() override { due.reset(); }
    void wake() { // once, as a real waker does
        due.reset();
        emit woken();
    }
};

// A timer on the test's clock; its handler is whatever the test sets.
struct Fixture {
    TestWaker* waker = new TestWaker;
    TTimer timer{&readTestNow, waker};
    std::function<void()> handler = [] {};
    int ticks = 0;
    Clock::time_point lastTick; // when the latest timeout began

    explicit Fixture(int interval) {
        testNow = Clock::time_point(1h); // any time well after the clock's origin
        timer.setInterval(interval);
        QObject::connect(&timer, &TTimer::timeout, [this] {
            ++ticks;
            lastTick = testNow;
            handler();
        });
        timer.start();
    }

    // The loop wakes `latency` after the time the waker was asked for.
    void wakeLate(Clock::duration latency) const {
        if (!waker->due)
            QFAIL("the timer asked for no wake-up");
        testNow = *waker->due + latency;
        waker->wake();
    }

    // The window's way: stopped on entry, restarted when the work is done.
    void restartAfter(Clock::duration work, int nextInterval) {
        handler = [this, work, nextInterval] {
            timer.stop();
            testNow += work;
            timer.setInterval(nextInterval);
            timer.start();
        };
    }
};

} // namespace

using WakerPointer = std::shared_ptr<DeadlineWaker>;
Q_DECLARE_METATYPE(Clock::duration)
Q_DECLARE_METATYPE(WakerPointer)

class TimerTest : public QObject {
    Q_OBJECT

private slots:
    // A handler that stops the timer, works, and starts it again, as the
    // window's do: the next tick is due one interval, the one set in the
    // handler, after the handler's end. The end is counted as if the tick had
    // come on its deadline, so a late wake-up costs the ticks after it
    // nothing; only a stall beyond the catch-up counts from when it came.
    void nextDeadlineIsOneIntervalAfterTheHandler_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("nextInterval");
        QTest::addColumn<Clock::duration>("latency");
        QTest::addColumn<Clock::duration>("work");
        QTest::newRow("travel 1 s, on time")
            << 2 << 2 << Clock::duration(0) << Clock::duration(1us);
        QTest::newRow("travel 1 s, woken 1 ms late")
            << 2 << 2 << Clock::duration(1ms) << Clock::duration(1us);
        QTest::newRow("travel 150 s, slow handler")
            << 300 << 300 << Clock::duration(40us) << Clock::duration(2ms);
        QTest::newRow("travel 150 s to 10 s")
            << 300 << 20 << Clock::duration(0) << Clock::duration(5us);
        QTest::newRow("late tick, 0 ms") << 2 << 0 << Clock::duration(3ms) << Clock::duration(0);
        QTest::newRow("stalled beyond the catch-up")
            << 300 << 300 << TTimer::MaxCatchUp + 1ms << Clock::duration(5us);
    }
    void nextDeadlineIsOneIntervalAfterTheHandler() {
        QFETCH(int, interval);
        QFETCH(int, nextInterval);
        QFETCH(Clock::duration, latency);
        QFETCH(Clock::duration, work);
        Fixture f(interval);
        const Clock::time_point started = testNow;
        QCOMPARE(f.timer.deadline(), started + milliseconds(interval));
        // Nothing learnt yet: aimed at the deadline.
        QCOMPARE(f.waker->due, std::optional(f.timer.deadline()));

        f.restartAfter(work, nextInterval);
        f.wakeLate(latency);
        QCOMPARE(f.ticks, 1);
        QVERIFY(f.timer.isActive());
        const Clock::duration counted = latency > TTimer::MaxCatchUp ? latency : Clock::duration(0);
        const Clock::time_point handlerEnd = started + milliseconds(interval) + counted + work;
        QCOMPARE(f.timer.deadline(), handlerEnd + milliseconds(nextInterval));
        QCOMPARE(f.waker->due, std::optional(f.timer.deadline() - f.timer.lead()));
    }

    // A wake-up 5 ms late finds three of the actuator's ticks and one
    // regulation period due. They come at once, earliest deadline first, each
    // handler's interval counted from its own deadline, and no tick that is
    // not yet due comes with them.
    void dueTicksComeInTheirOrder() {
        Fixture refresh(2);
        auto* regulationWaker = new TestWaker;
        TTimer regulation(&readTestNow, regulationWaker);
        regulation.setInterval(5);
        regulation.start();
        std::vector<std::pair<QString, Clock::time_point>> given; // timer, deadline
        auto restartAfterWork = [&](TTimer& timer, const QString& name) {
            given.emplace_back(name, timer.deadline());
            timer.stop();
            testNow += 1us;
            timer.start();
        };
        refresh.handler = [&] { restartAfterWork(refresh.timer, QStringLiteral("refresh")); };
        QObject::connect(&regulation, &TTimer::timeout,
                         [&] { restartAfterWork(regulation, QStringLiteral("regulation")); });

        const Clock::time_point t0 = testNow;
        refresh.wakeLate(5ms); // woken at t0 + 7 ms
        const std::vector<std::pair<QString, Clock::time_point>> expected{
            {QStringLiteral("refresh"), t0 + 2ms},
            {QStringLiteral("refresh"), t0 + 4ms + 1us},
            {QStringLiteral("regulation"), t0 + 5ms},
            {QStringLiteral("refresh"), t0 + 6ms + 2us},
        };
        QCOMPARE(given, expected);
        QCOMPARE(refresh.timer.deadline(), t0 + 8ms + 3us);
        QCOMPARE(regulation.deadline(), t0 + 10ms + 1us);
        QCOMPARE(regulationWaker->due, std::optional(regulation.deadline()));
        QCOMPARE(refresh.waker->due,
                 std::optional(refresh.timer.deadline() - refresh.timer.lead()));

        regulationWaker->wake(); // its own wake-up, already served: no tick
        QCOMPARE(given.size(), expected.size());
    }

    // Left running, the timer repeats on its own schedule, one interval after
    // the deadline just met, not after the late wake-up. After a stall longer
    // than an interval the missed ticks are not made up in a burst: the next
    // one is due at once, and only one.
    void leftRunningItKeepsItsSchedule_data() {
        QTest::addColumn<Clock::duration>("latency");
        QTest::addColumn<Clock::duration>("nextDueAfterWake");
        QTest::newRow("on time") << Clock::duration(0) << Clock::duration(2ms);
        QTest::newRow("late within the interval")
            << Clock::duration(300us) << Clock::duration(1700us);
        QTest::newRow("stalled for 50 ms") << Clock::duration(50ms) << Clock::duration(0);
    }
    void leftRunningItKeepsItsSchedule() {
        QFETCH(Clock::duration, latency);
        QFETCH(Clock::duration, nextDueAfterWake);
        Fixture f(2);
        f.wakeLate(latency);
        QCOMPARE(f.ticks, 1);
        QVERIFY(f.timer.isActive());
        QCOMPARE(f.timer.deadline() - testNow, nextDueAfterWake);
        QVERIFY(f.timer.deadline() >= testNow);
        QCOMPARE(f.waker->requests, 2); // armed once for the next tick, no burst
    }

    // Wake-ups that are always 80 us late are aimed 80 us early once learnt,
    // so the ticks come on their deadlines. One wake-up late by a stall moves
    // the aim by a little only, and that fades again; wake-ups with no
    // lateness leave nothing to learn.
    void leadLearnsTheUsualLateness() {
        Fixture f(2);
        f.restartAfter(1us, 2);
        const Clock::duration usual = 80us;
        auto run = [&](int ticks) {
            for (int tick = 0; tick < ticks; ++tick)
                f.wakeLate(usual); // the loop wakes 80 us after the aim
        };
        run(100);
        QVERIFY2(abs(f.timer.lead() - usual) < 1us, "learnt lead is not the usual lateness");
        const Clock::time_point deadline = f.timer.deadline();
        f.wakeLate(usual);
        QVERIFY(abs(f.lastTick - deadline) < 1us); // the tick, on its deadline

        f.wakeLate(30ms); // one stall
        QVERIFY2(f.timer.lead() <= usual + 70us, "one stall moved the aim too far");
        run(100);
        QVERIFY2(abs(f.timer.lead() - usual) < 1us, "the stall's effect did not fade");

        Fixture punctual(2);
        punctual.restartAfter(1us, 2);
        for (int tick = 0; tick < 1000; ++tick)
            punctual.wakeLate(0us);
        QCOMPARE(punctual.timer.lead(), Clock::duration(0));
        QCOMPARE(punctual.ticks, 1000);
    }

    // stop() in the handler is final: nothing is armed, and a wake-up that was
    // already on its way gives no tick, nor is its lateness learnt.
    void stopInsideTheHandlerStopsIt() {
        Fixture f(2);
        f.handler = [&f] { f.timer.stop(); };
        f.wakeLate(0us);
        QCOMPARE(f.ticks, 1);
        QVERIFY(!f.timer.isActive());
        QVERIFY(!f.waker->due.has_value());
        const Clock::duration lead = f.timer.lead();
        testNow += 400us;
        f.waker->wake();
        QCOMPARE(f.ticks, 1);
        QCOMPARE(f.timer.lead(), lead);
    }

    // A waker that wakes the loop before it was asked to gives no tick: it is
    // asked again for the same time.
    void earlyWakeUpIsNoTick() {
        Fixture f(300);
        const std::optional<Clock::time_point> aim = f.waker->due;
        QVERIFY(aim.has_value());
        f.wakeLate(-1ms);
        QCOMPARE(f.ticks, 0);
        QCOMPARE(f.waker->due, aim);
        f.wakeLate(0us);
        QCOMPARE(f.ticks, 1);
    }

    // Each waker the platform may give: it wakes the loop, never before the
    // time it was given, and not at all once cancelled or re-aimed.
    void wakersWakeNotBeforeTheirTime_data() {
        QTest::addColumn<WakerPointer>("waker");
        QTest::newRow("precise Qt timer") << WakerPointer(new PreciseTimerWaker);
#ifndef REGULATION_PORTABLE_WAKER
        QTest::newRow("timerfd") << WakerPointer(new TimerFdWaker(nullptr));
#endif
        QTest::newRow("the platform's") << WakerPointer(DeadlineWaker::create(nullptr));
    }
    void wakersWakeNotBeforeTheirTime() {
        QFETCH(WakerPointer, waker);
        QSignalSpy spy(waker.get(), &DeadlineWaker::woken);
        std::optional<Clock::time_point> wokeAt;
        connect(waker.get(), &DeadlineWaker::woken, [&] { wokeAt = Clock::now(); });

        for (auto ahead : {3ms, 0ms, -1ms}) {
            wokeAt.reset();
            const Clock::time_point time = Clock::now() + ahead;
            waker->wakeAt(time);
            // A loop of its own, not QTRY's polls with sleeps between them,
            // which would take the wake-up late whenever it came.
            QEventLoop loop;
            connect(waker.get(), &DeadlineWaker::woken, &loop, &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
            QVERIFY(wokeAt.has_value());
            QVERIFY(wokeAt && *wokeAt >= time);
        }
        QTest::qWait(20);
        QCOMPARE(spy.count(), 3); // one wake-up for each wakeAt(), then quiet

        waker->wakeAt(Clock::now() + 5ms);
        waker->cancel();
        waker->wakeAt(Clock::now() + 1ms);
        waker->wakeAt(Clock::now() + 1h); // replaces the one before
        const auto count = spy.count();
        QTest::qWait(30);
        QCOMPARE(spy.count(), count);
        waker->cancel();
    }

    // The Qt waker's timer is set for the time left, rounded up to whole
    // milliseconds. Set for less, it fires before the deadline everywhere,
    // and only the check at its firing holds the tick back: at the cost of
    // another round of the event loop, or of a loop spinning on a timer of
    // 0 ms while less than a millisecond is left. The interval is read from
    // the event dispatcher, as the waker gave it.
    void preciseTimerRoundsTheTimeLeftUp_data() {
        QTest::addColumn<Clock::duration>("left");
        QTest::addColumn<int>("interval");
        QTest::newRow("whole milliseconds") << Clock::duration(3ms) << 3;
        QTest::newRow("a microsecond over") << Clock::duration(2001us) << 3;
        QTest::newRow("under one") << Clock::duration(999us) << 1;
        QTest::newRow("a microsecond") << Clock::duration(1us) << 1;
        QTest::newRow("none") << Clock::duration(0us) << 0;
        QTest::newRow("past") << Clock::duration(-2500us) << 0;
    }
    void preciseTimerRoundsTheTimeLeftUp() {
        QFETCH(Clock::duration, left);
        QFETCH(int, interval);
        testNow = Clock::time_point(1h);
        PreciseTimerWaker waker(&readTestNow, nullptr);
        waker.wakeAt(testNow + left);
        const QList<QAbstractEventDispatcher::TimerInfo> timers =
            QAbstractEventDispatcher::instance()->registeredTimers(&waker);
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first().interval, interval);
        QCOMPARE(timers.first().timerType, Qt::PreciseTimer);
    }

    // A precise Qt timer counts its whole milliseconds on a clock of its own,
    // which may fire it before the deadline on the waker's clock (Wine's
    // does, by up to a millisecond). Each early firing sets it again for the
    // rest, and the loop is woken once, by the first firing at or after the
    // deadline. The waker reads the test's clock, which is set as each of its
    // timer's events is delivered: `fires`, counted from the deadline.
    void preciseTimerFiredEarlyIsSetAgain_data() {
        QTest::addColumn<QList<Clock::duration>>("fires");
        QTest::newRow("on time") << QList<Clock::duration>{0us};
        QTest::newRow("a millisecond early") << QList<Clock::duration>{-1ms, 0us};
        QTest::newRow("a microsecond early, then late") << QList<Clock::duration>{-1us, 300us};
        QTest::newRow("early twice") << QList<Clock::duration>{-1ms, -400us, 20us};
    }
    void preciseTimerFiredEarlyIsSetAgain() {
        QFETCH(QList<Clock::duration>, fires);
        const auto deadline = Clock::time_point(1h);
        testNow = deadline - 3ms;
        clockAtTimerEvents_.clear();
        for (const Clock::duration fire : fires)
            clockAtTimerEvents_ << deadline + fire;
        timerEvents_ = 0;
        PreciseTimerWaker waker(&readTestNow, nullptr);
        waker.installEventFilter(this);
        std::vector<Clock::time_point> wakes;
        QEventLoop loop;
        connect(&waker, &DeadlineWaker::woken, &loop, [&] {
            wakes.push_back(testNow);
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        waker.wakeAt(deadline);
        loop.exec();
        QCOMPARE(wakes, std::vector<Clock::time_point>{deadline + fires.last()});
        QCOMPARE(timerEvents_, fires.size());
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
        QVERIFY(QTest::qWaitFor([&] { return spy.count() >= 5; }));
        QVERIFY(timer.isActive());
        timer.stop();
    }

protected:
    // The test's clock as a waker's timer fires: each timer event delivered
    // to the waker sets it to the next of the times given, the last staying.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && !clockAtTimerEvents_.isEmpty()) {
            testNow = clockAtTimerEvents_[std::min(timerEvents_, clockAtTimerEvents_.size() - 1)];
            ++timerEvents_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<Clock::time_point> clockAtTimerEvents_;
    qsizetype timerEvents_ = 0;
};

QTEST_GUILESS_MAIN(TimerTest)
#include "timer_test.moc"

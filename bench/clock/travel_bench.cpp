// How closely the real window keeps the actuator's time, what it costs, and
// how promptly the window's thread serves other work meanwhile.
//
// Travel fidelity: the wall time of a travel while forced open, divided by
// the ideal (one tick every 2 x Travel ms). Observed on the bar, from 1 % to
// 100 %: 495 ticks, so the first tick's start-up interval stays out of it.
//
// The paint floor: a bare window whose bar a QTimer moves 100 times a second,
// as the bar moves at Travel = 1. Whatever the window costs above it, in CPU
// or in delay to other work, is the actuator's clock and the rest of the
// window.
//
// Posted calls: while the bar moves, another thread posts a call to the
// window's thread every 2 to 4 ms, as input from the display server or a
// screen reader's request arrives, and the delay until each runs is kept.
//
// CPU: the process's user and system time per wall-clock second, less the
// posting thread's own.
//
// Tick delays: how much longer than its interval each tick of a travel came
// after the one before (the handler's own time included), and the time lost
// to ticks more than 0.5 ms late: a stall of the machine, which no lead can
// foresee. Beside them, what one sleep and wake-up of a bare thread costs
// here: the window's clock pays it on every tick that the paint floor does
// not have.
//
// With --busy, only the rows that matter under load are taken, named so; the
// load itself (two busy loops) is bench/run's.
//
// Prints ROW lines: metric, median, min, max, unit, target.
#include "ui/Application.h"
#include "ui/URegul.h"
#include "ui/clock/TTimer.h"

#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Runs = 5;
constexpr int TicksMeasured = 495; // percent 1 (position 5) to 100 (position 500)

// The CPU time a POSIX CPU-time clock has counted: the calling thread's or the
// process's (user and system), on Linux and, through winpthreads, on Windows.
double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double cpuSeconds() {
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Posts a call to `receiver`'s thread every 2 to 4 ms from a thread of its
// own. While measuring, each call's delay from posting to running is kept.
class Poster {
public:
    explicit Poster(QObject* receiver) : receiver_(receiver), thread_([this] { run(); }) {}
    ~Poster() {
        stop_ = true;
        thread_.join();
    }
    Poster(const Poster&) = delete;
    Poster& operator=(const Poster&) = delete;
    Poster(Poster&&) = delete;
    Poster& operator=(Poster&&) = delete;

    // On the receiver's thread, as the calls run there.
    void measure(bool on) { measuring_ = on; }
    // The posting thread's own CPU time, to be told apart from the window's:
    // as the thread read it last, at most one pause ago. Windows has no clock
    // for another thread's CPU time.
    double cpuSeconds() const { return cpuSeconds_; }
    const std::vector<double>& delaysMs() const { return delaysMs_; }

private:
    void run() {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause(2000, 4000); // us
        while (!stop_) {
            const Clock::time_point posted = Clock::now();
            QMetaObject::invokeMethod(
                receiver_,
                [this, posted] {
                    if (measuring_)
                        delaysMs_.push_back(secondsSince(posted) * 1e3);
                },
                Qt::QueuedConnection);
            cpuSeconds_ = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        }
    }

    QObject* receiver_;
    std::atomic<bool> stop_{false};
    bool measuring_ = false;       // read and written on the receiver's thread
    std::vector<double> delaysMs_; // likewise
    std::atomic<double> cpuSeconds_{0};
    std::thread thread_;
};

// What one measured stretch gives.
struct Stretch {
    double ratio = 0;                 // wall time / ideal time
    double tickRatio = 0;             // the same from the first tick's handler's end to the last's
    double cpuPercent = 0;            // of a core, the posting thread's own left out
    std::vector<double> delays;       // ms, of the calls posted meanwhile
    std::vector<double> tickDelays;   // us beyond the interval, of each tick but the first
    std::vector<double> tickLateness; // us from each tick's deadline to its handler's end
};

// Measures from begin() to end(), the poster running throughout.
class StretchMeter {
public:
    explicit StretchMeter(QObject* receiver) : poster_(receiver) {}
    void begin() {
        start_ = Clock::now();
        cpuStart_ = cpuSeconds() - poster_.cpuSeconds();
        poster_.measure(true);
    }
    Stretch end(double idealSeconds) {
        poster_.measure(false);
        const double wall = secondsSince(start_);
        Stretch s;
        s.ratio = wall / idealSeconds;
        s.cpuPercent = (cpuSeconds() - poster_.cpuSeconds() - cpuStart_) / wall * 100;
        s.delays = poster_.delaysMs();
        return s;
    }

private:
    Poster poster_;
    Clock::time_point start_;
    double cpuStart_ = 0;
};

template <class T> T* child(TFRegulacija& form, const char* name) {
    return form.findChild<T*>(QLatin1String(name));
}

// Forces the valve open at once: an error far above the band.
void forceOpen(TFRegulacija& form) {
    child<QDoubleSpinBox>(form, "SValue")->setValue(120.0);
    child<QDoubleSpinBox>(form, "CValue")->setValue(-20.0);
    form.TimerRegulacijaTimer();
}

// Runs the event loop while `bar` goes from 1 to 100, measuring meanwhile.
Stretch measureBar(QProgressBar* bar, double idealSeconds) {
    QEventLoop loop;
    StretchMeter meter(&loop);
    Stretch result;
    QObject::connect(bar, &QProgressBar::valueChanged, &loop, [&](int percent) {
        if (percent == 1) {
            meter.begin();
        } else if (percent == 100) {
            result = meter.end(idealSeconds);
            loop.quit();
        }
    });
    loop.exec();
    return result;
}

Stretch travel(int travelSeconds) {
    TFRegulacija form;
    form.show(); // painted as on a screen
    child<QSpinBox>(form, "Hod")->setValue(travelSeconds);
    auto* bar = child<QProgressBar>(form, "ProgressBar1");
    // Connected after the window's handler: the timer has been started
    // again, and its deadline is one interval after the handler ended.
    std::vector<Clock::time_point> deadlines;
    std::vector<Clock::time_point> given; // when each tick's handler was done
    auto* timer = child<TTimer>(form, "TimerRefresh");
    QObject::connect(timer, &TTimer::timeout, timer, [&] {
        if (bar->value() >= 1 && bar->value() < 100) {
            deadlines.push_back(timer->deadline());
            given.push_back(Clock::now());
        }
    });
    forceOpen(form);
    Stretch s = measureBar(bar, TicksMeasured * 2e-3 * travelSeconds);
    const auto interval = std::chrono::milliseconds(2 * travelSeconds);
    if (given.size() > 1)
        s.tickRatio = std::chrono::duration<double>(given.back() - given.front()).count() /
                      (static_cast<double>(given.size() - 1) *
                       std::chrono::duration<double>(interval).count());
    for (size_t tick = 1; tick < deadlines.size(); ++tick) {
        s.tickDelays.push_back(std::chrono::duration<double, std::micro>(
                                   deadlines[tick] - deadlines[tick - 1] - interval)
                                   .count());
        // The tick's own deadline is the one the tick before set.
        s.tickLateness.push_back(
            std::chrono::duration<double, std::micro>(given[tick] - deadlines[tick - 1]).count());
    }
    return s;
}

// A window of the regulation window's size with only a bar, moved by a plain
// precise QTimer 100 times a second.
Stretch paintFloor() {
    QWidget window;
    window.resize(295, 292);
    QProgressBar bar(&window);
    bar.setGeometry(15, 8, 100, 20);
    window.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &bar, [&bar] { bar.setValue(bar.value() + 1); });
    timer.start(10);
    return measureBar(&bar, 0.99);
}

// The handler alone, called directly while the valve moves.
double refreshHandlerMicroseconds() {
    TFRegulacija form;
    form.show();
    child<TTimer>(form, "TimerRefresh")->stop();
    child<TTimer>(form, "TimerRegulacija")->stop();
    forceOpen(form);
    const auto start = Clock::now();
    for (int tick = 0; tick < 500; ++tick)
        form.TimerRefreshTimer();
    return secondsSince(start) * 1e6 / 500;
}

// The CPU one sleep of a bare thread until a deadline 2 ms on, and its
// wake-up, cost on this machine, in microseconds: the least any tick can.
double bareWakeUpMicroseconds() {
    constexpr int wakeUps = 500;
    const double start = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int wake = 0; wake < wakeUps; ++wake)
        std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(2));
    return (clockSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e6 / wakeUps;
}

double idleCpuPercent() {
    TFRegulacija form;
    form.show();
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    loop.exec();
    return (cpuSeconds() - cpuStart) / secondsSince(start) * 100;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void row(const std::string& metric, std::vector<double> values, const char* unit,
         const std::string& target) {
    std::sort(values.begin(), values.end());
    std::printf("ROW\t%s\t%.4g\t%.4g\t%.4g\t%s\t%s\n", metric.c_str(), median(values),
                values.front(), values.back(), unit, target.c_str());
    std::fflush(stdout);
}

// The p-th percentile of one run's delays (nearest rank).
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(p / 100 * static_cast<double>(values.size()));
    return values[std::min(rank, values.size() - 1)];
}

struct Runs5 {
    std::vector<double> ratio, tickRatio, cpu, p50, p99, max;
    std::vector<double> tickP50, tickMax, stallMs, lateP50, lateMax;
    void add(const Stretch& s) {
        ratio.push_back(s.ratio);
        tickRatio.push_back(s.tickRatio);
        cpu.push_back(s.cpuPercent);
        p50.push_back(percentile(s.delays, 50));
        p99.push_back(percentile(s.delays, 99));
        max.push_back(percentile(s.delays, 100));
        if (s.tickDelays.empty())
            return;
        tickP50.push_back(percentile(s.tickDelays, 50));
        tickMax.push_back(percentile(s.tickDelays, 100));
        lateP50.push_back(percentile(s.tickLateness, 50));
        lateMax.push_back(percentile(s.tickLateness, 100));
        double stalled = 0;
        for (double delay : s.tickDelays)
            stalled += delay > 500 ? delay : 0;
        stallMs.push_back(stalled / 1e3);
    }
};

Runs5 repeatStretch(const std::function<Stretch()>& measure) {
    Runs5 runs;
    for (int run = 0; run < Runs; ++run)
        runs.add(measure());
    return runs;
}

std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // --busy: the rows that matter under load, named so. --waker NAME: the
    // Travel = 1 rows only, for a build with another waker, named after it.
    std::string when;
    bool full = true;
    for (int arg = 1; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "--busy") == 0) {
            when += ", both cores busy";
            full = false;
        } else if (std::strcmp(argv[arg], "--waker") == 0 && arg + 1 < argc) {
            when += std::string(", ") + argv[++arg] + " waker";
            full = false;
        }
    }
    Application application(argc, argv);

    // Floor and window alternate, so that a slow stretch of the machine
    // falls on both alike.
    Runs5 floor;
    Runs5 window;
    for (int run = 0; run < Runs; ++run) {
        floor.add(paintFloor());
        window.add(travel(1));
    }

    row("travel fidelity, Travel = 1 s" + when, window.ratio, "x ideal",
        when.empty() ? "<= 1.005, none > 1.01" : "<= 1.03");
    row("travel fidelity from tick to tick, Travel = 1 s" + when, window.tickRatio, "x ideal", "-");
    row("tick delay beyond its interval p50, Travel = 1 s" + when, window.tickP50, "us", "-");
    row("tick delay beyond its interval max, Travel = 1 s" + when, window.tickMax, "us", "-");
    row("time lost to ticks > 0.5 ms late, Travel = 1 s" + when, window.stallMs, "ms", "-");
    row("tick's handler done after its deadline p50, Travel = 1 s" + when, window.lateP50, "us",
        "-");
    row("tick's handler done after its deadline max, Travel = 1 s" + when, window.lateMax, "us",
        "-");
    for (int seconds : {2, 10}) {
        if (!full)
            break;
        const std::string named = "Travel = " + std::to_string(seconds) + " s";
        const Runs5 runs = repeatStretch([seconds] { return travel(seconds); });
        row("travel fidelity, " + named, runs.ratio, "x ideal", seconds == 10 ? "<= 1.002" : "-");
        row("travel fidelity from tick to tick, " + named, runs.tickRatio, "x ideal", "-");
        row("time lost to ticks > 0.5 ms late, " + named, runs.stallMs, "ms", "-");
    }

    row("posted call delay p50, paint floor" + when, floor.p50, "ms", "-");
    row("posted call delay p50, Travel = 1 s" + when, window.p50, "ms", "<= 0.1");
    row("posted call delay p99, paint floor" + when, floor.p99, "ms", "-");
    row("posted call delay p99, Travel = 1 s" + when, window.p99, "ms",
        "<= 1.2 x floor = " + fixed(1.2 * median(floor.p99)));
    row("posted call delay max, paint floor" + when, floor.max, "ms", "-");
    row("posted call delay max, Travel = 1 s" + when, window.max, "ms", "-");
    row("CPU, paint floor" + when, floor.cpu, "% of a core", "-");
    row("CPU while travelling, Travel = 1 s" + when, window.cpu, "% of a core",
        "<= 1.15 x floor = " + fixed(1.15 * median(floor.cpu)));
    if (!full)
        return 0;

    std::vector<double> handler;
    std::vector<double> idle;
    std::vector<double> wakeUp;
    for (int run = 0; run < Runs; ++run) {
        handler.push_back(refreshHandlerMicroseconds());
        idle.push_back(idleCpuPercent());
        wakeUp.push_back(bareWakeUpMicroseconds());
    }
    row("refresh handler per tick", handler, "us", "-");
    row("CPU of one sleep and wake-up of a bare thread", wakeUp, "us", "-");
    row("CPU idle at the defaults", idle, "% of a core", "<= 0.3");
}

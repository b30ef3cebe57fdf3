// How closely the real window keeps the actuator's time, and what it costs.
//
// Travel fidelity: the wall time of a travel while forced open, divided by
// the ideal (one tick every 2 x Travel ms). Observed on the bar, from 1 % to
// 100 %: 495 ticks, so the first tick's start-up interval stays out of it.
// Cost: the refresh handler's time per tick, and the process's CPU time per
// wall second while travelling at Travel = 1 and while idle at the defaults.
//
// Prints ROW lines: metric, median, min, max, unit, target.
#include "ui/Application.h"
#include "ui/TTimer.h"
#include "ui/URegul.h"

#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Runs = 5;
constexpr int TicksMeasured = 495; // percent 1 (position 5) to 100 (position 500)

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class T> T* child(TFRegulacija& form, const char* name) {
    return form.findChild<T*>(QLatin1String(name));
}

// Forces the valve open at once: an error far above the band.
void forceOpen(TFRegulacija& form) {
    child<QDoubleSpinBox>(form, "SValue")->setValue(120.0);
    child<QDoubleSpinBox>(form, "CValue")->setValue(-20.0);
    form.TimerRegulacijaTimer();
}

struct Travel {
    double ratio; // wall time / ideal time
    double cpuPerWallSecond;
};

Travel travel(int travelSeconds) {
    TFRegulacija form;
    form.show(); // painted as on a screen
    child<QSpinBox>(form, "Hod")->setValue(travelSeconds);
    forceOpen(form);
    QEventLoop loop;
    Clock::time_point start;
    double cpuStart = 0;
    Travel result{};
    QObject::connect(child<QProgressBar>(form, "ProgressBar1"), &QProgressBar::valueChanged,
                     [&](int percent) {
                         if (percent == 1) {
                             start = Clock::now();
                             cpuStart = cpuSeconds();
                         } else if (percent == 100) {
                             const double wall = secondsSince(start);
                             result.ratio = wall / (TicksMeasured * 2e-3 * travelSeconds);
                             result.cpuPerWallSecond = (cpuSeconds() - cpuStart) / wall;
                             loop.quit();
                         }
                     });
    loop.exec();
    return result;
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

double idleCpuPerWallSecond() {
    TFRegulacija form;
    form.show();
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    loop.exec();
    return (cpuSeconds() - cpuStart) / secondsSince(start);
}

void row(const std::string& metric, std::vector<double> values, const char* unit,
         const char* target) {
    std::sort(values.begin(), values.end());
    std::printf("ROW\t%s\t%.4g\t%.4g\t%.4g\t%s\t%s\n", metric.c_str(), values[values.size() / 2],
                values.front(), values.back(), unit, target);
    std::fflush(stdout);
}

std::vector<double> repeat(const std::function<double()>& measure) {
    std::vector<double> values;
    values.reserve(Runs);
    for (int run = 0; run < Runs; ++run)
        values.push_back(measure());
    return values;
}

} // namespace

int main(int argc, char** argv) {
    Application application(argc, argv);

    std::vector<double> cpuTravelling;
    for (int seconds : {1, 2, 5, 10, 25}) {
        std::vector<double> ratios;
        for (int run = 0; run < Runs; ++run) {
            const Travel t = travel(seconds);
            ratios.push_back(t.ratio);
            if (seconds == 1)
                cpuTravelling.push_back(t.cpuPerWallSecond * 100);
        }
        row("travel fidelity, Travel = " + std::to_string(seconds) + " s", ratios, "x ideal",
            seconds == 1    ? "<= 1.03"
            : seconds >= 10 ? "<= 1.01"
                            : "-");
    }
    row("refresh handler per tick", repeat(refreshHandlerMicroseconds), "us", "-");
    row("CPU while travelling, Travel = 1 s", cpuTravelling, "% of a core", "<= 5");
    row("CPU idle at the defaults", repeat([] { return idleCpuPerWallSecond() * 100; }),
        "% of a core", "<= 0.5");
}

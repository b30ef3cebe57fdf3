// Soak: the real regulation window under a real display server, its inputs
// changed at random many times a second for a given time, watched for fault
// reports and for memory that keeps growing: soak_driver [SECONDS]
//
// The window is left as the program builds it: its timers are only counted,
// through connections of our own. Travel stays at 1 s (a tick every 2 ms)
// most of the time, the window's heaviest load; now and then it takes another
// value for a while. The resident size is sampled from /proc/self/status;
// growth counts from the end of a warm-up, when Qt's caches have filled.
//
// Exits 1 on a fault report, on growth of 1 MiB or more, or when a timer
// never ran; a crash ends it by its signal.
#include "bench/soak/process_status.h"
#include "ui/Application.h"
#include "ui/URegul.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMetaMethod>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int DefaultSeconds = 600;
constexpr int WarmUpSeconds = 10;
constexpr int InputIntervalMs = 20;
constexpr int SampleIntervalMs = 5000;
constexpr long GrowthLimitKiB = 1024;
// Share of Travel changes that leave 1 s, and so how rarely it is elsewhere.
constexpr double TravelAwayChance = 0.03;

long residentKiB() {
    return processStatusKiB("VmRSS:");
}

template <class T> T* child(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("soak_driver: the window has no %s", name);
    return found;
}

// Counts a timer's ticks. The timer is found by name and its timeout()
// signal by its signature, whatever timer class the window uses.
class TickCounter : public QObject {
    Q_OBJECT

public:
    TickCounter(QWidget& window, const char* timerName) {
        auto* timer = child<QObject>(window, timerName);
        const QMetaObject* meta = timer->metaObject();
        const int timeout = meta->indexOfSignal("timeout()");
        const QMetaObject& own = staticMetaObject;
        if (timeout < 0 ||
            !connect(timer, meta->method(timeout), this, own.method(own.indexOfSlot("tick()"))))
            qFatal("soak_driver: %s has no timeout() signal", timerName);
    }

    long ticks() const { return ticks_; }

public slots:
    void tick() { ++ticks_; }

private:
    long ticks_ = 0;
};

struct Counts {
    long inputChanges = 0;
    long travelAway = 0; // changes that set Travel to something else than 1
    long faultReports = 0;
    long rssStart = -1;
    long rssEnd = -1;
    long rssLow = -1;
    long rssHigh = -1;
};

} // namespace

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : DefaultSeconds;
    if (seconds <= WarmUpSeconds) {
        std::fprintf(stderr, "usage: soak_driver [SECONDS]   (more than %d, default %d)\n",
                     WarmUpSeconds, DefaultSeconds);
        return 2;
    }

    TFRegulacija window;
    window.show();

    auto* setValue = child<QDoubleSpinBox>(window, "SValue");
    auto* realValue = child<QDoubleSpinBox>(window, "CValue");
    auto* prop = child<QDoubleSpinBox>(window, "Prop");
    auto* integ = child<QSpinBox>(window, "Integ");
    auto* travel = child<QSpinBox>(window, "Hod");
    auto* korak = child<QSpinBox>(window, "Korak");
    const QList<QRadioButton*> types =
        child<QWidget>(window, "RadioGroup1")->findChildren<QRadioButton*>();
    if (types.isEmpty())
        qFatal("soak_driver: the type selector has no items");
    travel->setValue(1);

    Counts counts;
    TickCounter refreshTicks(window, "TimerRefresh");
    TickCounter regulationTicks(window, "TimerRegulacija");

    std::mt19937 random(std::random_device{}());
    auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    // A report is a modeless box of its own; each is counted once, then closed.
    auto countFaultReports = [&counts] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                ++counts.faultReports;
                std::fprintf(stderr, "soak_driver: fault report: %s\n", qPrintable(box->text()));
                box->close();
            }
        }
    };

    QTimer inputs;
    QObject::connect(&inputs, &QTimer::timeout, [&] {
        countFaultReports();
        ++counts.inputChanges;
        switch (between(0, 6)) {
        case 0:
            setValue->setValue(uniform(setValue->minimum(), setValue->maximum()));
            break;
        case 1:
            realValue->setValue(uniform(realValue->minimum(), realValue->maximum()));
            break;
        case 2:
            prop->setValue(uniform(prop->minimum(), prop->maximum()));
            break;
        case 3:
            integ->setValue(between(integ->minimum(), integ->maximum()));
            break;
        case 4:
            korak->setValue(between(korak->minimum(), korak->maximum()));
            break;
        case 5:
            types.at(between(0, static_cast<int>(types.size()) - 1))->click();
            break;
        default:
            if (uniform(0.0, 1.0) < TravelAwayChance) {
                travel->setValue(between(travel->minimum(), travel->maximum()));
                ++counts.travelAway;
            } else {
                travel->setValue(1);
            }
            break;
        }
    });
    inputs.start(InputIntervalMs);

    QElapsedTimer elapsed;
    elapsed.start();
    auto sample = [&] {
        const long kib = residentKiB();
        const long second = static_cast<long>(elapsed.elapsed() / 1000);
        if (counts.rssStart < 0)
            counts.rssStart = counts.rssLow = counts.rssHigh = kib;
        counts.rssLow = std::min(counts.rssLow, kib);
        counts.rssHigh = std::max(counts.rssHigh, kib);
        if (second % 60 < SampleIntervalMs / 1000)
            std::fprintf(stderr, "soak_driver: %4ld s  RSS %ld KiB  refresh ticks %ld\n", second,
                         kib, refreshTicks.ticks());
    };
    QTimer samples;
    QObject::connect(&samples, &QTimer::timeout, sample);
    // The first sample falls right at the end of the warm-up.
    QTimer::singleShot(WarmUpSeconds * 1000, Qt::PreciseTimer, &samples, [&] {
        samples.start(SampleIntervalMs);
        sample();
    });

    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &application, [&] {
        inputs.stop();
        samples.stop();
        countFaultReports();
        counts.rssEnd = residentKiB();
        counts.rssHigh = std::max(counts.rssHigh, counts.rssEnd);
        const long growth = counts.rssEnd - counts.rssStart;
        const bool ticking = refreshTicks.ticks() > 0 && regulationTicks.ticks() > 0;
        const bool pass =
            counts.faultReports == 0 && growth < GrowthLimitKiB && ticking && counts.rssStart > 0;
        std::printf("duration            %.1f s\n",
                    static_cast<double>(elapsed.elapsed()) / 1000.0);
        std::printf("input changes       %ld (Travel away from 1 s: %ld)\n", counts.inputChanges,
                    counts.travelAway);
        std::printf("refresh ticks       %ld\n", refreshTicks.ticks());
        std::printf("regulation ticks    %ld\n", regulationTicks.ticks());
        std::printf("fault reports       %ld\n", counts.faultReports);
        std::printf("RSS after warm-up   %ld KiB (%d s)\n", counts.rssStart, WarmUpSeconds);
        std::printf("RSS at end          %ld KiB (low %ld, high %ld after warm-up)\n",
                    counts.rssEnd, counts.rssLow, counts.rssHigh);
        std::printf("RSS growth          %ld KiB (limit < %ld)\n", growth, GrowthLimitKiB);
        std::printf("result              %s\n", pass ? "pass" : "FAIL");
        std::fflush(stdout);
        QCoreApplication::exit(pass ? 0 : 1);
    });

    return Application::exec();
}

#include "soak_driver.moc"

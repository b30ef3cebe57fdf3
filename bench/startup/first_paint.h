// Tells the start-up benchmark when a probe's window is first painted.
//
// The benchmark passes the write end of a pipe in REGULATION_FIRST_PAINT_FD;
// the probe writes the time of its window's first Paint event there, in
// nanoseconds as decimal text, and quits once that paint is done. Without the
// variable the time goes to stderr, for a run by hand.
//
// On Linux the time is CLOCK_MONOTONIC's, the clock bench/startup_bench reads
// before it forks. On Windows it is the system time since the Unix epoch: the
// one clock a program under Wine shares with the Linux process that started
// it, since Wine reads it from CLOCK_REALTIME (bench/startup/wine-startup). No other
// descriptor than the standard ones passes into a Windows process, so there
// the variable names 1 (stdout), or anything else for stderr.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // or <windows.h> takes min and max from the headers after it
#endif
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#endif

#include <cstdio>
#include <cstdlib>

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window) : window_(window) { window_.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            const long long now = nowNanoseconds();
            window_.removeEventFilter(this);
            report(now);
            // Queued, so this paint and its children's finish first: the
            // peak memory then includes a whole painted window.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
#ifdef _WIN32
    static long long nowNanoseconds() {
        FILETIME time;
        GetSystemTimePreciseAsFileTime(&time);
        const unsigned long long ticks =
            (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        // FILETIME counts 100 ns from 1601, 11,644,473,600 s before 1970.
        constexpr unsigned long long UnixEpoch = 116'444'736'000'000'000ULL;
        return static_cast<long long>(ticks - UnixEpoch) * 100;
    }

    static void report(long long nanoseconds) {
        const char* fdText = std::getenv("REGULATION_FIRST_PAINT_FD");
        std::FILE* out = fdText && std::atoi(fdText) == 1 ? stdout : stderr;
        // A failed write leaves the benchmark without a time: it reports the
        // run as failed.
        std::fprintf(out, "%lld\n", nanoseconds);
        std::fflush(out);
    }
#else
    static long long nowNanoseconds() {
        // steady_clock is CLOCK_MONOTONIC on Linux.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    }

    static void report(long long nanoseconds) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%lld\n", nanoseconds);
        const char* fdText = std::getenv("REGULATION_FIRST_PAINT_FD");
        const int fd = fdText ? std::atoi(fdText) : STDERR_FILENO;
        for (int written = 0; written < length;) {
            const ssize_t n =
                ::write(fd, text + written, static_cast<std::size_t>(length - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the benchmark sees no time and reports the run as failed
            written += static_cast<int>(n);
        }
    }
#endif

    QWidget& window_;
};

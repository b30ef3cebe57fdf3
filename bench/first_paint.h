// Tells the start-up benchmark when a probe's window is first painted.
//
// The benchmark passes the write end of a pipe in REGULATION_FIRST_PAINT_FD;
// the probe writes the CLOCK_MONOTONIC time of its window's first Paint
// event there, in nanoseconds as decimal text, and quits once that paint is
// done. Without the variable the time goes to stderr, for a run by hand.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window) : window_(window) { window_.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            // steady_clock is CLOCK_MONOTONIC on Linux, the clock the
            // benchmark read before it forked this process.
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            window_.removeEventFilter(this);
            report(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
            // Queued, so this paint and its children's finish first: the
            // peak memory then includes a whole painted window.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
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

    QWidget& window_;
};

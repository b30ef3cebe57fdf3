// Memory kept by the lamps' colour chooser: the real window on a real display
// server, a lamp's chooser opened with a click and closed with Escape, over
// and over, as an operator who looks at the colours and leaves them would.
//
//   chooser_memory [OPENINGS]     800 by default
//
// Reads the anonymous resident memory (RssAnon, /proc/self/status) after the
// first opening, after the 100th, when Qt's caches have filled, and after the
// last. Prints a ROW line of the growth from the 100th opening to the last,
// the figure that tells whether each opening keeps something; exits 1 when it
// reaches GrowthLimitKiB.
#include "bench/soak/process_status.h"
#include "ui/Application.h"
#include "ui/URegul.h"
#include "ui/controls/TColorButton.h"

#include <QColorDialog>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int DefaultOpenings = 800;
constexpr int WarmOpenings = 100;
constexpr long GrowthLimitKiB = 100;

long anonymousKiB() {
    return processStatusKiB("RssAnon:");
}

} // namespace

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    const int openings = argc > 1 ? std::atoi(argv[1]) : DefaultOpenings;
    if (openings <= WarmOpenings) {
        std::fprintf(stderr, "chooser_memory: give more than %d openings\n", WarmOpenings);
        return 2;
    }
    TFRegulacija window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "chooser_memory: the window was never shown\n");
        return 1;
    }
    auto* lamp = window.findChild<TColorButton*>(QStringLiteral("LedOpen"));
    if (!lamp) {
        std::fprintf(stderr, "chooser_memory: the window has no LedOpen\n");
        return 1;
    }

    long first = -1;
    long warm = -1;
    for (int opening = 1; opening <= openings; ++opening) {
        QTest::mouseClick(lamp, Qt::LeftButton);
        QColorDialog* chooser = nullptr;
        for (QColorDialog* dialog : lamp->findChildren<QColorDialog*>())
            if (dialog->isVisible())
                chooser = dialog;
        if (!chooser || !QTest::qWaitForWindowExposed(chooser)) {
            std::fprintf(stderr, "chooser_memory: opening %d showed no chooser\n", opening);
            return 1;
        }
        QTest::keyClick(chooser, Qt::Key_Escape);
        // What the closing leaves to the event loop, a chooser's deferred
        // deletion among it, is done before memory is read.
        QTest::qWait(1);
        if (opening == 1)
            first = anonymousKiB();
        if (opening == WarmOpenings)
            warm = anonymousKiB();
    }
    const long last = anonymousKiB();
    if (first < 0 || warm < 0 || last < 0) {
        std::fprintf(stderr, "chooser_memory: no RssAnon in /proc/self/status\n");
        return 1;
    }
    std::fprintf(stderr,
                 "chooser_memory: RssAnon %ld kB after 1 opening, %ld kB after %d, "
                 "%ld kB after %d\n",
                 first, warm, WarmOpenings, last, openings);
    const long growth = last - warm;
    std::printf("ROW\tchooser: RssAnon growth, openings %d to %d\t%ld\t%ld\t%ld\tkB\t< %ld\n",
                WarmOpenings, openings, growth, growth, growth, GrowthLimitKiB);
    return growth < GrowthLimitKiB ? 0 : 1;
}

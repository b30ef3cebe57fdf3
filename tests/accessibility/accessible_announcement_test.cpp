// What reaches assistive tools as Qt's announcements while the window tells
// the valve's movement: on Windows, where Qt raises them as UI Automation
// notifications, every message the announcer tells, once, in its order, from
// the window and without cutting off the one being spoken; on Linux none, as
// Orca hears the announcer's notices there. Built where Qt has announcements
// (6.8 and later). An update handler in place of Qt's platform bridge keeps
// every announcement. Qt hands an event to neither unless its accessibility
// is active, as a screen reader makes it: on Linux the program runs on a real
// AT-SPI bus for that (tests/support/atspi_session.sh), and the test checks
// that it is active, or "none on Linux" would hold whatever the window did.
#include "tests/support/WindowFixture.h"
#include "ui/accessibility/AnnouncementPacer.h"
#include "ui/accessibility/MovementAnnouncer.h"

#include <QAccessible>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#ifdef Q_OS_WIN
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

#include <vector>

namespace {

#ifdef Q_OS_WIN
constexpr bool Announces = true;
#else
constexpr bool Announces = false;
#endif

struct Announced {
    QString message;
    QAccessible::AnnouncementPoliteness politeness;
    QObject* object;
};

// Qt's update handler is a plain function: what it keeps is here.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::vector<Announced> announced;

void record(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Announcement)
        return;
    const auto* announcement = static_cast<QAccessibleAnnouncementEvent*>(event);
    announced.push_back(
        {announcement->message(), announcement->politeness(), announcement->object()});
}

// The window, and the handler in front of whatever handler it installed (the
// bar's throttle), which is put back after the test: every event stops here.
struct Recorded : Window {
    QSignalSpy toldSpy{form.findChild<MovementAnnouncer*>(), &MovementAnnouncer::told};
    QAccessible::UpdateHandler before;

    Recorded() : before(QAccessible::installUpdateHandler(record)) { announced.clear(); }
    ~Recorded() { QAccessible::installUpdateHandler(before); }
    Recorded(const Recorded&) = delete;
    Recorded& operator=(const Recorded&) = delete;
    Recorded(Recorded&&) = delete;
    Recorded& operator=(Recorded&&) = delete;

    QStringList told() const {
        QStringList texts;
        for (const QList<QVariant>& arguments : toldSpy)
            texts << arguments.at(0).toString();
        return texts;
    }
    // "REAL TICKS": REAL typed, one regulation period, then that many
    // actuator ticks; "wait": the pacer's gap and a little more, so that
    // the next movement is told at once.
    void drive(const QString& step) {
        if (step == QLatin1String("wait")) {
            QTest::qWait(int(AnnouncementPacer::Gap) + 100);
            return;
        }
        get<QDoubleSpinBox>("CValue")->setValue(step.section(' ', 0, 0).toDouble());
        form.TimerRegulacijaTimer();
        for (int tick = step.section(' ', 1, 1).toInt(); tick > 0; --tick)
            form.TimerRefreshTimer();
    }
};

QStringList messagesOf(const std::vector<Announced>& all) {
    QStringList messages;
    for (const Announced& one : all)
        messages << one.message;
    return messages;
}

} // namespace

class AccessibleAnnouncementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
#ifdef Q_OS_WIN
        // UI Automation turns Qt's accessibility on when a client first asks
        // for a window's provider, and none asks here: turned on as Qt's own
        // accessibility tests do.
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY2(platform, "the platform has no accessibility");
        platform->setActive(true);
#endif
        // On Linux the bridge turns active once it has reached the bus.
        QWidget probe;
        probe.show();
        QVERIFY2(QTest::qWaitFor(&QAccessible::isActive, 10000),
                 "Qt's accessibility is not active: no event would reach the handler");
    }

    // With the defaults REAL 20.0 is below the band, forcing the valve open,
    // and 40.0 above it, forcing it closed, one step a tick.
    void announcesWhatIsTold_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a forced drive")
            << QStringList{"20 3"} << QStringList{"OPEN: valve driven fully open"};
        // The closing is over before the gap is: only its end is told.
        QTest::newRow("back to the stop within the gap")
            << QStringList{"20 3", "40 5"}
            << QStringList{"OPEN: valve driven fully open", "Valve stopped at 0 %"};
        QTest::newRow("three in turn")
            << QStringList{"20 3", "wait", "40 2", "40 3"}
            << QStringList{"OPEN: valve driven fully open", "CLOSE: valve driven fully closed",
                           "Valve stopped at 0 %"};
    }
    void announcesWhatIsTold() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, messages);
        Recorded w;
        for (const QString& step : steps)
            w.drive(step);
        const int gap = int(AnnouncementPacer::Gap);
        QVERIFY2(QTest::qWaitFor([&] { return w.told().size() >= messages.size(); }, gap * 3),
                 qPrintable(w.told().join(QStringLiteral("; "))));
        // Long enough for a message held back, or one sent late, to come.
        QTest::qWait(gap + 500);
        QCOMPARE(w.told(), messages);
        QVERIFY(QAccessible::isActive());
        QCOMPARE(messagesOf(announced), Announces ? messages : QStringList{});
        for (const Announced& one : announced) {
            QCOMPARE(one.politeness, QAccessible::AnnouncementPoliteness::Polite);
            QCOMPARE(one.object, static_cast<QObject*>(&w.form));
        }
    }
};

QTEST_MAIN(AccessibleAnnouncementTest)
#include "accessible_announcement_test.moc"

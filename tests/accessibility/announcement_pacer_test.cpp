// When the valve's movement is told: the pace of the messages, on a clock the
// test runs, as the window's announcer drives it.
#include "ui/accessibility/AnnouncementPacer.h"

#include <QStringList>
#include <QTest>
#include <limits>

namespace {

// Changes "ms message; ..." given to a pacer that starts quiet on "Q", with a
// timer that fires when the pacer asks it to, and as well, too early, at every
// change: what it told, as "ms message; ...".
QString run(const QString& changes) {
    AnnouncementPacer pacer("Q");
    QStringList told;
    const auto note = [&told](const std::optional<std::string>& message, std::int64_t at) {
        if (message)
            told << QString::number(at) + ' ' + QString::fromStdString(*message);
    };
    const auto fireDue = [&](std::int64_t until) {
        while (const auto at = pacer.dueAt()) {
            if (*at > until)
                break;
            note(pacer.due(*at), *at);
        }
    };
    for (const QString& change : changes.split(QStringLiteral("; "))) {
        const std::int64_t at = change.section(' ', 0, 0).toLongLong();
        fireDue(at);
        note(pacer.due(at), at); // a timer early by a little finds nothing due
        note(pacer.change(change.section(' ', 1).toStdString(), at), at);
    }
    fireDue(std::numeric_limits<std::int64_t>::max());
    return told.join(QStringLiteral("; "));
}

} // namespace

class AnnouncementPacerTest : public QObject {
    Q_OBJECT

private slots:
    void pace_data() {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("told");
        QTest::newRow("first change at once") << "100 A"
                                              << "100 A";
        QTest::newRow("the quiet start untold") << "0 Q"
                                                << "";
        QTest::newRow("sooner waits for the gap") << "0 A; 500 B"
                                                  << "0 A; 4500 B";
        QTest::newRow("only the latest after the wait") << "0 A; 500 B; 900 C; 4499 D"
                                                        << "0 A; 4500 D";
        QTest::newRow("came and went within the wait") << "0 A; 500 B; 900 A"
                                                       << "0 A";
        QTest::newRow("came, went and came again") << "0 A; 500 B; 900 A; 1500 B"
                                                   << "0 A; 4500 B";
        QTest::newRow("back to the quiet start, told") << "0 A; 300 Q"
                                                       << "0 A; 4500 Q";
        QTest::newRow("a gap's end at once") << "0 A; 4500 B"
                                             << "0 A; 4500 B";
        QTest::newRow("after a long rest at once") << "0 A; 9000 B; 9100 C"
                                                   << "0 A; 9000 B; 13500 C";
        QTest::newRow("each wait counted from the last told") << "0 A; 100 B; 4600 C"
                                                              << "0 A; 4500 B; 9000 C";
        QTest::newRow("the same state again untold") << "0 A; 3000 A; 6000 A"
                                                     << "0 A";
        // A forced travel at the shortest travel time: the lamp on every
        // 2 ms tick, the valve at its end after a second.
        QTest::newRow("forced travel") << "40 open; 42 open; 1040 stop; 1042 stop"
                                       << "40 open; 4540 stop";
        // Forced to and fro, a travel of a second each way, REAL changed as
        // each ends: a message a gap at most, each the state of its time,
        // however long it goes on, and none while the valve is back as told.
        QTest::newRow("forced to and fro")
            << "0 open; 1000 at 100; 1100 close; 2100 at 0; 2200 open; 3200 at 100; 3300 close; "
               "4300 at 0; 4400 open; 5400 at 100; 5500 close; 6500 at 0; 6600 open; "
               "7600 at 100; 7700 close; 8700 at 0; 8800 open; 9800 at 100"
            << "0 open; 5400 at 100";
    }
    void pace() {
        QFETCH(QString, changes);
        QFETCH(QString, told);
        QCOMPARE(run(changes), told);
    }
};

int main(int argc, char** argv) {
    AnnouncementPacerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "announcement_pacer_test.moc"

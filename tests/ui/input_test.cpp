// How the window takes the numbers the operator types: through real key and
// wheel events, in whatever locale the test runs (LC_ALL).
#include "tests/support/ShownText.h"
#include "tests/support/WindowFixture.h"
#include "ui/Application.h"
#include "ui/controls/TFloatSpinEdit.h"
#include "ui/controls/TSpinEdit.h"
#include "ui/controls/TypedNumber.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A wheel notch over a widget, delivered as one from the window system is:
// to the widget under the pointer, passed on to its parents while ignored,
// and giving focus where the widget's policy takes it from the wheel.
void wheel(QWidget* widget, int notches) {
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

// The window shown and active, so that focus moves as it does for the user.
struct ShownWindow : Window {
    ShownWindow() {
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("the window did not become active");
    }

    QAbstractSpinBox* input(const QString& name) { return get<QAbstractSpinBox>(name); }
    double value(const QString& name) {
        QAbstractSpinBox* box = input(name);
        if (auto* floating = qobject_cast<TFloatSpinEdit*>(box))
            return floating->value();
        return qobject_cast<TSpinEdit*>(box)->value();
    }
    // Typed over the whole text, as after a click and Ctrl+A.
    void type(const QString& name, const QString& text) {
        QAbstractSpinBox* box = input(name);
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        for (const QChar c : text) {
            // QTest only spells out Latin-1 keys; other characters come as
            // the text of a key the keyboard does not name.
            if (c.unicode() < 0x80)
                QTest::keyClick(box, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

} // namespace

class InputTest : public QObject {
    Q_OBJECT

private slots:
    // Every limit shows whole, with Latin digits, an ASCII "-" and the
    // locale's separator alone, in the room the input paints its text into.
    void limitsShowWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("text");
        for (const char* name : {"SValue", "CValue"}) {
            QTest::addRow("%s min", name) << name << -20.0 << "-20.0";
            QTest::addRow("%s max", name) << name << 120.0 << "120.0";
        }
        QTest::newRow("Prop min") << "Prop" << 1.0 << "1.0";
        QTest::newRow("Prop max") << "Prop" << 100.0 << "100.0";
        QTest::newRow("Integ min") << "Integ" << 0.0 << "0";
        QTest::newRow("Integ max") << "Integ" << 8000.0 << "8000";
        QTest::newRow("Travel min") << "Hod" << 1.0 << "1";
        QTest::newRow("Travel max") << "Hod" << 250.0 << "250";
        QTest::newRow("Step min") << "Korak" << 0.0 << "0";
        QTest::newRow("Step max") << "Korak" << 10.0 << "10";
    }
    void limitsShowWhole() {
        QFETCH(QString, name);
        QFETCH(double, limit);
        QFETCH(QString, text);
        ShownWindow w;
        QAbstractSpinBox* box = w.input(name);
        if (auto* floating = qobject_cast<TFloatSpinEdit*>(box))
            floating->setValue(limit);
        else
            qobject_cast<TSpinEdit*>(box)->setValue(int(limit));
        QCOMPARE(box->text(), local(text));

        auto* edit = box->findChild<QLineEdit*>();
        QCOMPARE(edit->text(), local(text));
        verifyShownWhole(edit);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(box->size(), QSize(50, 23));
    }

    // Typed text waits for its commit: a cycle meanwhile reads the value
    // committed before. The steps commit and then step from what was typed.
    void typedTextWaitsForCommit_data() {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<double>("taken");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error"); // SET - REAL after the commit, tenths
        QTest::newRow("Return") << "Return" << 32.0 << "32.0" << 20;
        QTest::newRow("Enter") << "Enter" << 32.0 << "32.0" << 20;
        QTest::newRow("Tab") << "Tab" << 32.0 << "32.0" << 20;
        QTest::newRow("leaving") << "leaving" << 32.0 << "32.0" << 20;
        QTest::newRow("Up") << "Up" << 32.1 << "32.1" << 21;
        QTest::newRow("Page Down") << "PageDown" << 31.0 << "31.0" << 10;
        QTest::newRow("wheel") << "wheel" << 32.1 << "32.1" << 21;
    }
    void typedTextWaitsForCommit() {
        QFETCH(QString, commit);
        QFETCH(double, taken);
        QFETCH(QString, text);
        QFETCH(int, error);
        ShownWindow w;
        auto* set = w.get<TFloatSpinEdit>("SValue");
        w.type("SValue", "3");
        w.form.TimerRegulacijaTimer();
        QCOMPARE(set->value(), 30.0);
        QCOMPARE(w.text("EDelta"), local("0.0"));
        QTest::keyClicks(set, "2");
        QCOMPARE(set->value(), 30.0);

        const QHash<QString, Qt::Key> keys{{"Return", Qt::Key_Return},
                                           {"Enter", Qt::Key_Enter},
                                           {"Tab", Qt::Key_Tab},
                                           {"Up", Qt::Key_Up},
                                           {"PageDown", Qt::Key_PageDown}};
        if (keys.contains(commit))
            QTest::keyClick(set, keys[commit]);
        else if (commit == "leaving")
            w.input("Integ")->setFocus(Qt::MouseFocusReason);
        else
            wheel(set, 1);
        QCOMPARE(set->value(), taken);
        QCOMPARE(set->text(), local(text));
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.form.state().PrevDelta, error);
    }

    // What a committed text becomes: the number it shows, the nearest limit
    // or, for no number, the value before.
    void typedNumberIsTakenAsShown_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("taken");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal point") << "SValue"
                                       << "3.5" << 3.5 << "3.5";
        QTest::newRow("decimal comma") << "SValue"
                                       << "3,5" << 3.5 << "3.5";
        QTest::newRow("spaces around") << "SValue"
                                       << " 3.5 " << 3.5 << "3.5";
        QTest::newRow("SET plus sign") << "SValue"
                                       << "+5" << 5.0 << "5.0";
        QTest::newRow("REAL plus sign") << "CValue"
                                        << "+5" << 5.0 << "5.0";
        QTest::newRow("Prop plus sign") << "Prop"
                                        << "+7" << 7.0 << "7.0";
        QTest::newRow("U+2212 minus") << "SValue"
                                      << "\u22125" << -5.0 << "-5.0";
        QTest::newRow("Arabic-Indic digits") << "CValue"
                                             << "\u0663\u0661" << 31.0 << "31.0";
        QTest::newRow("superscript") << "SValue"
                                     << "3\u00b2" << 30.0 << "30.0";
        QTest::newRow("tie to even") << "SValue"
                                     << "31.25" << 31.2 << "31.2";
        QTest::newRow("more decimals") << "SValue"
                                       << "31.26" << 31.3 << "31.3";
        QTest::newRow("three decimals") << "SValue"
                                        << "1.000" << 1.0 << "1.0";
        QTest::newRow("SET above") << "SValue"
                                   << "150" << 120.0 << "120.0";
        QTest::newRow("SET below") << "SValue"
                                   << "-999" << -20.0 << "-20.0";
        QTest::newRow("far above") << "CValue" << QString(400, u'9') << 120.0 << "120.0";
        QTest::newRow("far below") << "CValue"
                                   << "-" + QString(400, u'9') << -20.0 << "-20.0";
        QTest::newRow("Prop below") << "Prop"
                                    << "0.5" << 1.0 << "1.0";
        QTest::newRow("Integ above") << "Integ"
                                     << "9999" << 8000.0 << "8000";
        QTest::newRow("Travel above") << "Hod"
                                      << "300" << 250.0 << "250";
        QTest::newRow("Step above") << "Korak"
                                    << "11" << 10.0 << "10";
        QTest::newRow("Step below") << "Korak"
                                    << "-1" << 0.0 << "0";
        QTest::newRow("grouped whole") << "Integ"
                                       << "1,000" << 360.0 << "360";
        QTest::newRow("decimal whole") << "Integ"
                                       << "1.5" << 360.0 << "360";
        QTest::newRow("two separators") << "SValue"
                                        << "3.5.1" << 30.0 << "30.0";
        QTest::newRow("exponent") << "SValue"
                                  << "1e2" << 30.0 << "30.0";
        QTest::newRow("letters") << "Prop"
                                 << "abc" << 5.0 << "5.0";
        QTest::newRow("sign alone") << "Hod"
                                    << "-" << 150.0 << "150";
        QTest::newRow("empty") << "Korak"
                               << "" << 10.0 << "10";
    }
    void typedNumberIsTakenAsShown() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(double, taken);
        QFETCH(QString, text);
        ShownWindow w;
        w.type(name, typed);
        if (typed.isEmpty())
            QTest::keyClick(w.input(name), Qt::Key_Backspace);
        QTest::keyClick(w.input(name), Qt::Key_Return);
        QCOMPARE(w.value(name), taken);
        QCOMPARE(w.input(name)->text(), local(text));
    }

    // A step after typed text that is no number, or no number as it stands,
    // first takes the text as a commit would and then steps from what it
    // took: every time, not only when Qt's spin box has already taken it (a
    // repeated key, a second press, leaving the field).
    void stepAfterTypedTextStepsFromWhatWasTaken_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("step");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::newRow("REAL letters, Up") << "CValue"
                                          << "abc"
                                          << "Up" << 30.1 << 30.2;
        QTest::newRow("SET letters, Down") << "SValue"
                                           << "abc"
                                           << "Down" << 29.9 << 29.8;
        QTest::newRow("Prop exponent, wheel") << "Prop"
                                              << "1e2"
                                              << "wheel" << 5.1 << 5.2;
        QTest::newRow("Integ grouped, Down") << "Integ"
                                             << "1,000"
                                             << "Down" << 359.0 << 358.0;
        QTest::newRow("Travel sign alone, Page Up") << "Hod"
                                                    << "-"
                                                    << "PageUp" << 160.0 << 170.0;
        QTest::newRow("Step letters, Down") << "Korak"
                                            << "x"
                                            << "Down" << 9.0 << 8.0;
        QTest::newRow("SET above the range, Down") << "SValue"
                                                   << "150"
                                                   << "Down" << 119.9 << 119.9;
        QTest::newRow("SET more decimals, Up") << "SValue"
                                               << "31.25"
                                               << "Up" << 31.3 << 31.3;
    }
    void stepAfterTypedTextStepsFromWhatWasTaken() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, step);
        QFETCH(double, first);
        QFETCH(double, second);
        ShownWindow w;
        QAbstractSpinBox* box = w.input(name);
        const QHash<QString, Qt::Key> keys{
            {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"PageUp", Qt::Key_PageUp}};
        for (const double taken : {first, second}) {
            w.type(name, typed);
            if (keys.contains(step))
                QTest::keyClick(box, keys[step]);
            else
                wheel(box, 1);
            QCOMPARE(w.value(name), taken);
            const int decimals = qobject_cast<TFloatSpinEdit*>(box) ? 1 : 0;
            QCOMPARE(box->text(), local(QString::number(taken, 'f', decimals)));
        }
    }

    // Steps of a tenth add up in binary to a little more or less than the
    // tenths they show: three down from 0.3 held -2.8e-17, which showed as
    // "-0.0" (found by the monkey under Wine), two up from 0.1 held
    // 0.30000000000000004. A step lands on the value its text shows, zero
    // without a sign.
    void stepsLandOnWhatTheyShow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("shown");
        QTest::newRow("REAL 0.3, Down three times") << "CValue"
                                                    << "0.3"
                                                    << "Down" << 3 << "0.0";
        QTest::newRow("SET 0.3, wheel down three notches") << "SValue"
                                                           << "0.3"
                                                           << "wheel" << 3 << "0.0";
        QTest::newRow("REAL -0.3, Up three times") << "CValue"
                                                   << "-0.3"
                                                   << "Up" << 3 << "0.0";
        QTest::newRow("SET 0.1, Up twice") << "SValue"
                                           << "0.1"
                                           << "Up" << 2 << "0.3";
    }
    void stepsLandOnWhatTheyShow() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, step);
        QFETCH(int, times);
        QFETCH(QString, shown);
        ShownWindow w;
        auto* box = w.get<TFloatSpinEdit>(name);
        w.type(name, typed);
        QTest::keyClick(box, Qt::Key_Return);
        for (int i = 0; i < times; ++i) {
            if (step == "wheel")
                wheel(box, -1);
            else
                QTest::keyClick(box, step == "Up" ? Qt::Key_Up : Qt::Key_Down);
        }
        QCOMPARE(box->text(), local(shown));
        // Exactly what the text says, as a typed value is taken.
        QVERIFY2(box->value() == shown.toDouble(),
                 qPrintable(QString::number(box->value(), 'g', 17)));
    }

    // At a limit, a step still commits what was typed before it steps.
    void stepFromALimitTakesTypedText() {
        ShownWindow w;
        auto* step = w.get<TSpinEdit>("Korak");
        QCOMPARE(step->value(), step->maximum());
        w.type("Korak", "5");
        QTest::keyClick(step, Qt::Key_Up);
        QCOMPARE(step->value(), 6);
        QCOMPARE(step->text(), QStringLiteral("6"));
    }

    // Escape puts the committed value back; a later commit keeps it.
    void escapeRestoresTheCommittedValue() {
        ShownWindow w;
        auto* travel = w.get<TSpinEdit>("Hod");
        w.type("Hod", "77");
        QTest::keyClick(travel, Qt::Key_Escape);
        QCOMPARE(travel->text(), QStringLiteral("150"));
        QTest::keyClick(travel, Qt::Key_Return);
        QCOMPARE(travel->value(), 150);
        w.input("Korak")->setFocus(Qt::TabFocusReason);
        QCOMPARE(travel->value(), 150);
    }

    // A paste of a page into an input is cut to the longest text an input
    // takes: uncut, the window froze on it for seconds (bench/monkey).
    void longPasteIsCut_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("SET") << QStringLiteral("SValue");
        QTest::newRow("Travel") << QStringLiteral("Hod");
    }

    void longPasteIsCut() {
        QFETCH(QString, name);
        ShownWindow w;
        QAbstractSpinBox* box = w.input(name);
        QGuiApplication::clipboard()->setText(QString(50000, QLatin1Char('7')));
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(box->text().size() <= 64, qPrintable(QString::number(box->text().size())));
        QVERIFY(box->text().startsWith(QStringLiteral("7777")));
    }

    // A number beyond a double's range, which an input's 64 characters no
    // longer let through, still reads with its sign: an infinity, or a zero
    // of its sign for one too small, for the input's range to decide.
    void typedNumberBeyondADoubleKeepsItsSign_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        const QString digits(400, u'9');
        const QString tiny = QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("far above") << digits << inf;
        QTest::newRow("far above, +") << "+" + digits << inf;
        QTest::newRow("far below") << "-" + digits << -inf;
        QTest::newRow("far below, minus sign") << QStringLiteral("\u2212") + digits << -inf;
        QTest::newRow("tiny") << tiny << 0.0;
        QTest::newRow("tiny below zero") << "-" + tiny << -0.0;
    }

    void typedNumberBeyondADoubleKeepsItsSign() {
        QFETCH(QString, typed);
        QFETCH(double, value);
        const std::optional<TypedNumber> read = TypedNumber::read(typed, {QStringLiteral(".")});
        QVERIFY(read.has_value());
        QCOMPARE(read->value, value);
        QCOMPARE(std::signbit(read->value), std::signbit(value));
    }

    // The wheel over an input without focus neither changes it nor takes
    // the focus; with focus, it steps.
    void wheelNeedsFocus() {
        ShownWindow w;
        auto* travel = w.get<TSpinEdit>("Hod");
        w.input("Korak")->setFocus(Qt::TabFocusReason);
        wheel(travel, 3);
        QCOMPARE(travel->value(), 150);
        QVERIFY(!travel->hasFocus());
        travel->setFocus(Qt::TabFocusReason);
        wheel(travel, 3);
        QCOMPARE(travel->value(), 153);
    }
};

int main(int argc, char** argv) {
    Application application(argc, argv);
    InputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "input_test.moc"

// What assistive tools and the keyboard find in the window, without a display.
#include "tests/support/WindowFixture.h"
#include "ui/Application.h"
#include "ui/URegul.h"
#include "ui/accessibility/MovementAnnouncer.h"
#include "ui/clock/TTimer.h"
#include "ui/controls/TColorButton.h"
#include "ui/controls/TRadioGroup.h"

#include <QAccessible>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The widget that has the focus, as the tab order names it: a radio button by
// its text, a spin box's editor by its spin box.
QString focusName() {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* radio = qobject_cast<QRadioButton*>(widget))
            return radio->text();
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
            return widget->objectName();
    }
    return QStringLiteral("<none>");
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsAreNamedByTheirCaptions_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("name");
        const char* named[][2] = {{"SValue", "SET"},
                                  {"CValue", "REAL"},
                                  {"Prop", "Prop"},
                                  {"Integ", "Integ"},
                                  {"Hod", "Travel"},
                                  {"Korak", "Step"},
                                  {"EDelta", "Delta"},
                                  {"Ed_level", "d_level"},
                                  {"Ead_level", "ad_level"},
                                  {"EOutLevel", "OutLevel"},
                                  {"LedOpen", "OPEN, idle"},
                                  {"LedClose", "CLOSE, idle"},
                                  {"ProgressBar1", "Valve position"}};
        for (const auto& pair : named)
            QTest::newRow(pair[0]) << pair[0] << pair[1];
    }
    void fieldsAreNamedByTheirCaptions() {
        QFETCH(QString, widget);
        QFETCH(QString, name);
        Window w;
        QCOMPARE(w.told(widget, QAccessible::Name), name);
    }

    // REAL against SET 30.0 and the default band of 5.0: outside the band the
    // controller drives the valve without pause, one step per refresh tick.
    void lampsAndBarFollowTheValve_data() {
        QTest::addColumn<double>("real");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("label");
        QTest::newRow("on set value") << 30.0 << "OPEN, idle"
                                      << "CLOSE, idle" << 0 << "0 %";
        QTest::newRow("above the band") << 40.0 << "OPEN, idle"
                                        << "CLOSE, active" << 0 << "0 %";
        QTest::newRow("below the band") << 20.0 << "OPEN, active"
                                        << "CLOSE, idle" << 2 << "2 %";
    }
    void lampsAndBarFollowTheValve() {
        QFETCH(double, real);
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(int, percent);
        QFETCH(QString, label);
        Window w;
        w.get<QDoubleSpinBox>("CValue")->setValue(real);
        w.form.TimerRegulacijaTimer();
        for (int tick = 0; tick < 10; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(w.told("LedOpen", QAccessible::Name), open);
        QCOMPARE(w.told("LedClose", QAccessible::Name), close);

        QAccessibleValueInterface* bar = w.accessible("ProgressBar1")->valueInterface();
        QVERIFY(bar);
        QCOMPARE(bar->currentValue().toInt(), percent);
        // The same figure as the text beside the bar.
        QCOMPARE(w.get<QLabel>("Label13")->text(), label);
    }

    // The operator may pick any colour for a lamp, the active one included:
    // what the lamp is told as follows its output, not its colour.
    void lampIsToldByItsOutputNotItsColour_data() {
        QTest::addColumn<QColor>("picked");
        QTest::addColumn<double>("real");
        QTest::addColumn<QString>("name");
        QTest::newRow("red, then on") << QColor(Qt::red) << 20.0 << "OPEN, active";
        QTest::newRow("green, then on") << QColor(Qt::green) << 20.0 << "OPEN, active";
        QTest::newRow("red, still off") << QColor(Qt::red) << 30.0 << "OPEN, idle";
    }
    void lampIsToldByItsOutputNotItsColour() {
        QFETCH(QColor, picked);
        QFETCH(double, real);
        QFETCH(QString, name);
        Window w;
        auto* lamp = w.get<TColorButton>("LedOpen");
        QTest::mouseClick(lamp, Qt::LeftButton);
        auto* chooser = lamp->findChild<QColorDialog*>();
        QVERIFY(chooser);
        chooser->setCurrentColor(picked);
        chooser->accept();
        QCOMPARE(lamp->buttonColor(), picked);
        w.get<QDoubleSpinBox>("CValue")->setValue(real);
        w.form.TimerRegulacijaTimer();
        w.form.TimerRefreshTimer();
        QCOMPARE(w.told("LedOpen", QAccessible::Name), name);
    }

    // What a field means reaches the eye and the ear in the same words.
    void tooltipsAreTheDescriptions_data() {
        QTest::addColumn<QString>("widget");
        for (const char* name :
             {"SValue", "CValue", "Prop", "Integ", "Hod", "Korak", "RadioGroup1", "EDelta",
              "Ed_level", "Ead_level", "EOutLevel", "ProgressBar1", "LedOpen", "LedClose"})
            QTest::newRow(name) << name;
    }
    void tooltipsAreTheDescriptions() {
        QFETCH(QString, widget);
        Window w;
        const QString tip = w.get<QWidget>(widget)->toolTip();
        QVERIFY(!tip.isEmpty());
        QCOMPARE(w.told(widget, QAccessible::Description), tip);
    }

    // Every way of choosing the type steers the controller, and choosing the
    // item already chosen changes nothing.
    void typeFollowsEveryChoice_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("direction");
        for (const char* how : {"mouse", "toggle action", "program"}) {
            QTest::addRow("%s, Drying", how) << how << 1 << -1;
            QTest::addRow("%s, Heating", how) << how << 0 << 1;
        }
        QTest::newRow("program, none") << "program" << -1 << -1;
    }
    void typeFollowsEveryChoice() {
        QFETCH(QString, how);
        QFETCH(int, item);
        QFETCH(int, direction);
        Window w;
        auto* group = w.get<TRadioGroup>("RadioGroup1");
        // From the other item, so that every row is a change of choice.
        group->setItemIndex(item == 1 ? 0 : 1);
        QCOMPARE(w.form.state().Direction, item == 1 ? 1 : -1);
        if (how == "mouse") {
            w.click(item);
        } else if (how == "toggle action") {
            QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(w.radio(item));
            QVERIFY(radio->actionInterface());
            radio->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else {
            group->setItemIndex(item);
        }
        QCOMPARE(group->itemIndex(), item);
        QCOMPARE(w.form.state().Direction, direction);
    }

    // A group is named by its caption once: it labels the fields in it, not
    // the plain widget that carries them, which has no name of its own.
    void groupsLabelTheirFieldsOnly_data() {
        QTest::addColumn<QStringList>("labelled");
        QTest::newRow("GroupBox1") << QStringList{};
        QTest::newRow("GroupBox4") << QStringList{};
        QTest::newRow("RadioGroup1") << QStringList{"Heating", "Drying"};
    }
    void groupsLabelTheirFieldsOnly() {
        QFETCH(QStringList, labelled);
        Window w;
        const QString name = QTest::currentDataTag();
        QAccessibleInterface* group = w.accessible(name);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), w.get<QGroupBox>(name)->title());
        QStringList found;
        for (const auto& [target, relation] : group->relations(QAccessible::Labelled))
            found << target->text(QAccessible::Name);
        QCOMPARE(found, labelled);
    }

    // What the valve does on one actuator tick, in the captions' words.
    void movementMessages_data() {
        QTest::addColumn<int>("forced"); // +1 open, -1 closed, 0 in the band
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("message");
        QTest::newRow("opening") << 0 << 100 << 101 << "OPEN: valve opening";
        QTest::newRow("closing") << 0 << 100 << 99 << "CLOSE: valve closing";
        QTest::newRow("forced open") << 1 << 0 << 1 << "OPEN: valve driven fully open";
        QTest::newRow("forced closed") << -1 << 500 << 499 << "CLOSE: valve driven fully closed";
        QTest::newRow("stopped") << 0 << 104 << 104 << "Valve stopped at 20 %";
        // Forced with the lamp on, against the end stop: nothing moves.
        QTest::newRow("forced open at the end") << 1 << 500 << 500 << "Valve stopped at 100 %";
        QTest::newRow("forced closed at the end") << -1 << 0 << 0 << "Valve stopped at 0 %";
    }
    void movementMessages() {
        QFETCH(int, forced);
        QFETCH(int, from);
        QFETCH(int, position);
        QFETCH(QString, message);
        regulation::TRegulatorState state;
        state.ForceOpen = forced > 0;
        state.ForceClose = forced < 0;
        state.Opening = position > from || forced > 0;
        state.Closing = position < from || forced < 0;
        state.Position = std::uint16_t(position);
        QCOMPARE(MovementAnnouncer::message(state, unsigned(from), position / 5, "OPEN", "CLOSE"),
                 message);
    }

    // The window tells a forced drive as soon as the valve moves, while the
    // focus stays where the user is and nothing new shows on the screen.
    void movementIsToldWithoutFocusOrDrawing() {
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        auto* set = w.get<QWidget>("SValue");
        set->setFocus(Qt::TabFocusReason);
        auto* announcer = w.form.findChild<MovementAnnouncer*>();
        QVERIFY(announcer);
        QSignalSpy told(announcer, &MovementAnnouncer::told);
        const QList<QWidget*> shown = QApplication::topLevelWidgets();

        w.get<QDoubleSpinBox>("CValue")->setValue(20.0); // below the band: forced open
        w.form.TimerRegulacijaTimer();
        for (int tick = 0; tick < 3; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(told.size(), 1);
        const QString message = told.at(0).at(0).toString();
        QCOMPARE(message, QStringLiteral("OPEN: valve driven fully open"));

        QWidget* notice = nullptr;
        for (QWidget* widget : w.form.findChildren<QWidget*>(MovementAnnouncer::NoticeName))
            if (widget->accessibleName() == message)
                notice = widget;
        if (!notice)
            QFAIL("no notice carries the message");
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(notice);
        QCOMPARE(face->role(), QAccessible::Notification);
        QVERIFY(!face->state().invisible);
        QVERIFY(notice->size().isEmpty());
        QCOMPARE(notice->focusPolicy(), Qt::NoFocus);
        QCOMPARE(focusName(), QStringLiteral("SValue"));
        QCOMPARE(QApplication::topLevelWidgets(), shown);
    }

    // Tab visits every field and then the type. The type's radio buttons are
    // one stop, the item last chosen; arrow keys move within them.
    void tabOrder_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("Heating") << 0;
        QTest::newRow("Drying") << 1;
    }
    void tabOrder() {
        QFETCH(int, type);
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.click(type);
        w.get<QWidget>("CValue")->setFocus();
        QStringList visited{focusName()};
        for (int stop = 0; stop < 11; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusName();
        }
        const QStringList expected{"CValue",
                                   "SValue",
                                   "Prop",
                                   "Integ",
                                   "Hod",
                                   "Korak",
                                   "Ed_level",
                                   "EOutLevel",
                                   "EDelta",
                                   "Ead_level",
                                   w.radio(type)->text(),
                                   "CValue"};
        QCOMPARE(visited, expected);
    }

    // Back from the first field, Tab stops at the chosen item too, however
    // it was chosen and before the user has ever been in the group.
    void backTabStopsAtTheChosenType_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("type");
        QTest::newRow("stored Heating") << "stored" << 0;
        QTest::newRow("Drying by toggle action") << "toggle action" << 1;
        QTest::newRow("Drying by program") << "program" << 1;
    }
    void backTabStopsAtTheChosenType() {
        QFETCH(QString, how);
        QFETCH(int, type);
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        if (how == "toggle action")
            QAccessible::queryAccessibleInterface(w.radio(type))
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::toggleAction());
        else if (how == "program")
            w.get<TRadioGroup>("RadioGroup1")->setItemIndex(type);
        w.get<QWidget>("CValue")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), w.radio(type)->text());
        QVERIFY(w.radio(type)->isChecked());
    }

    void typeChosenWithArrowKeys() {
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.get<QWidget>("Ead_level")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.radio(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(w.radio(1)->isChecked());
        QCOMPARE(w.form.state().Direction, -1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(w.radio(0)->isChecked());
        QCOMPARE(w.form.state().Direction, 1);
    }
};

int main(int argc, char** argv) {
    Application application(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"

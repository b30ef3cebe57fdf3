// The window driven through its handlers and its widgets, without a display.
#include "tests/support/WindowFixture.h"
#include "ui/Application.h"
#include "ui/URegul.h"
#include "ui/clock/TTimer.h"
#include "ui/controls/TColorButton.h"
#include "ui/controls/TRadioGroup.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <map>
#include <memory>

// QSKIP(message, ...) keeps a second parameter for Qt 5's calls. A call with
// the message alone leaves the variadic part empty: a GNU extension to clang
// 14, C++20 to clang 19, under -Wpedantic.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-zero-variadic-macro-arguments"
#pragma clang diagnostic ignored "-Wc++20-extensions"
#endif

namespace {

const QColor Red(255, 0, 0);

QList<QWidget*> visibleTopLevels(const char* className) {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits(className))
            found << widget;
    return found;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget))
                widget->close();
    }

    void storedDefaults() {
        Window w;
        QCOMPARE(w.form.objectName(), QStringLiteral("FRegulacija"));
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Regulation"));
        QVERIFY(!w.form.windowIcon().isNull());

        auto* type = w.get<TRadioGroup>("RadioGroup1");
        QCOMPARE(type->items(), (QStringList{"Heating", "Drying"}));
        QCOMPARE(type->itemIndex(), 0);
        QCOMPARE(w.results(), (QStringList{"0", "0", "0", "0"}));
        auto* bar = w.get<QProgressBar>("ProgressBar1");
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->isTextVisible());
    }

    // Both lamps start in the default colour; rows are named by the lamp.
    void lamps_data() {
        QTest::addColumn<int>("swatch"); // edge, device-independent pixels
        QTest::newRow("LedOpen") << 16;
        QTest::newRow("LedClose") << 16;
    }
    void lamps() {
        QFETCH(int, swatch);
        Window w;
        auto* lamp = w.get<TColorButton>(QTest::currentDataTag());
        QVERIFY(!lamp->buttonColor().isValid());
        QCOMPARE(lamp->buttonColorSize(), swatch);
    }

    // The inputs' stored ranges and defaults; rows are named by the widget.
    void floatInputs_data() {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::newRow("SValue") << -20.0 << 120.0 << 30.0;
        QTest::newRow("CValue") << -20.0 << 120.0 << 30.0;
        QTest::newRow("Prop") << 1.0 << 100.0 << 5.0;
    }
    void floatInputs() {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, value);
        Window w;
        auto* box = w.get<QDoubleSpinBox>(QTest::currentDataTag());
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->value(), value);
        QCOMPARE(box->decimals(), 1);
        QCOMPARE(box->singleStep(), 0.1);
    }

    void intInputs_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("Integ") << 0 << 8000 << 360;
        QTest::newRow("Hod") << 1 << 250 << 150;
        QTest::newRow("Korak") << 0 << 10 << 10;
    }
    void intInputs() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        Window w;
        auto* box = w.get<QSpinBox>(QTest::currentDataTag());
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->value(), value);
        QCOMPARE(box->singleStep(), 1);
    }

    // The captions of labels and of group boxes, the type selector's included.
    void captions_data() {
        QTest::addColumn<QString>("caption");
        const char* captions[][2] = {
            {"Label2", "SET"},       {"Label1", "REAL"},     {"Label3", "Prop"},
            {"Label4", "Integ"},     {"Label5", "Travel"},   {"Label6", "Step"},
            {"Label10", "Delta"},    {"Label8", "d_level"},  {"Label11", "ad_level"},
            {"Label9", "OutLevel"},  {"Label13", "0%"},      {"Label7", "OPEN"},
            {"Label12", "CLOSE"},    {"GroupBox1", "Value"}, {"GroupBox2", "Parameters"},
            {"GroupBox3", "Result"}, {"GroupBox4", "View"},  {"RadioGroup1", "Type"}};
        for (const auto& row : captions)
            QTest::newRow(row[0]) << QString::fromLatin1(row[1]);
    }
    void captions() {
        QFETCH(QString, caption);
        Window w;
        const QString name = QTest::currentDataTag();
        auto* label = qobject_cast<QLabel*>(w.get<QWidget>(name));
        QCOMPARE(label ? label->text() : w.get<QGroupBox>(name)->title(), caption);
    }

    void timersAfterCreation() {
        TFRegulacija form;
        auto* refresh = form.findChild<TTimer*>("TimerRefresh");
        auto* regulation = form.findChild<TTimer*>("TimerRegulacija");
        if (!refresh || !regulation)
            QFAIL("the window has no timers");
        QVERIFY(refresh->isActive());
        QVERIFY(regulation->isActive());
        QCOMPARE(refresh->interval(), 300);
        QCOMPARE(regulation->interval(), 1000);
        QCOMPARE(form.state().Direction, 1);
    }

    // Results in the order OutLevel, Delta, ad_level, d_level. Delta is the
    // error in tenths shown in the process unit: 15 tenths read 1.5.
    void regulationTick_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("real");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Heating") << 0 << 31.0 << 30.0
                                 << QStringList{"100", "1.0", "0.278", "100.278"};
        QTest::newRow("Drying") << 1 << 31.0 << 30.0
                                << QStringList{"-100", "1.0", "-0.278", "-100.278"};
        // (15 + 15/360) x 500 / 50 = 150.417 and (-5 - 5/360) x 500 / 50 = -50.139.
        QTest::newRow("error of 1.5")
            << 0 << 31.5 << 30.0 << QStringList{"150", "1.5", "0.417", "150.417"};
        QTest::newRow("error of -0.5")
            << 0 << 30.0 << 30.5 << QStringList{"-50", "-0.5", "-0.139", "-50.139"};
    }
    void regulationTick() {
        QFETCH(int, type);
        QFETCH(double, set);
        QFETCH(double, real);
        QFETCH(QStringList, shown);
        Window w;
        w.click(type);
        QCOMPARE(w.form.state().Direction, type == 0 ? 1 : -1);
        w.get<QDoubleSpinBox>("SValue")->setValue(set);
        w.get<QDoubleSpinBox>("CValue")->setValue(real);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.results(), shown);
        QVERIFY(w.timer("TimerRegulacija")->isActive());
    }

    void unchangedErrorUnderDryingShowsPlainZero() {
        Window w;
        w.click(1);
        w.form.TimerRegulacijaTimer();
        QVERIFY(std::signbit(w.form.state().DLevel));
        QCOMPARE(w.results(), (QStringList{"0", "0.0", "0.000", "0.000"}));
    }

    void refreshTicksMoveTheValve() {
        Window w;
        auto* label = w.get<QLabel>("Label13");
        auto* bar = w.get<QProgressBar>("ProgressBar1");
        w.get<QDoubleSpinBox>("SValue")->setValue(31.0);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(label->text(), QStringLiteral("0%"));

        w.form.TimerRefreshTimer();
        QCOMPARE(w.lamp("LedOpen"), Red);
        QVERIFY(!w.lamp("LedClose").isValid());
        QCOMPARE(label->text(), QStringLiteral("0 %"));
        QCOMPARE(w.form.state().OutLevel, 99);
        QVERIFY(w.timer("TimerRefresh")->isActive());

        for (int tick = 2; tick <= 10; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(w.form.state().Position, 10);
        QCOMPARE(label->text(), QStringLiteral("2 %"));
        QCOMPARE(bar->value(), 2);

        // The demand used up, the next tick puts the lamp out.
        for (int tick = 11; tick <= 100; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(w.lamp("LedOpen"), Red);
        QCOMPARE(w.form.state().OutLevel, 0);
        w.form.TimerRefreshTimer();
        QVERIFY(!w.lamp("LedOpen").isValid());
        QCOMPARE(label->text(), QStringLiteral("20 %"));
    }

    // A new position repaints the bar and the percentage alone: the group
    // beneath them, whose frame costs more to paint than both, is left as it
    // is. The percentage's background is the group's own colour, so that no
    // patch of another shade shows around its text.
    void newPositionRepaintsNotTheGroup() {
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto* label = w.get<QLabel>("Label13");
        auto* group = w.get<QGroupBox>("GroupBox4");
        const QImage window = w.form.grab().toImage();
        const qreal ratio = window.devicePixelRatio();
        auto pixel = [&](QPoint at) {
            return window.pixel((QPointF(label->mapTo(&w.form, at)) * ratio).toPoint());
        };
        QCOMPARE(pixel(QPoint(0, 0)), pixel(QPoint(label->width() + 1, 0))); // the group beside it
        QCOMPARE(pixel(QPoint(label->width() - 1, label->height() - 1)),
                 pixel(QPoint(label->width() + 1, label->height() - 1)));

        struct PaintCount : QObject {
            std::map<QObject*, int> paints;
            int layoutRequests = 0;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    ++paints[watched];
                if (event->type() == QEvent::LayoutRequest)
                    ++layoutRequests;
                return false;
            }
        } count;
        w.get<QDoubleSpinBox>("SValue")->setValue(
            120.0); // forced open: a new percent every 5 ticks
        w.form.TimerRegulacijaTimer();
        w.form.TimerRefreshTimer(); // the lamp turns red, and is painted
        QCoreApplication::processEvents();
        group->installEventFilter(&count);
        // Under Wine the window may be painted anew a while after it is shown
        // (its X window's exposures): counted from a tenth of a second on in
        // which the group was not painted.
        for (int wait = 0; wait < 50; ++wait) {
            count.paints.clear();
            QTest::qWait(100);
            if (count.paints[group] == 0)
                break;
        }
        count.paints.clear();
        count.layoutRequests = 0;
        label->installEventFilter(&count);
        label->parentWidget()->installEventFilter(&count);
        auto* bar = w.get<QProgressBar>("ProgressBar1");
        bar->installEventFilter(&count);
        for (int tick = 2; tick <= 5; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(label->text(), QStringLiteral("1 %"));
        QVERIFY(QTest::qWaitFor([&] { return count.paints[label] == 1; }));
        // A style may animate the bar: painted at least once, then.
        QVERIFY(QTest::qWaitFor([&] { return count.paints[bar] >= 1; }));
        QCOMPARE(count.paints[group], 0);
        // Nor does a new text ask the label's parent to lay it out again.
        QCOMPARE(count.layoutRequests, 0);
    }

    // A change of type only changes the sense of the increments that follow:
    // the steps already demanded, and the movement under way, go on.
    void typeChangeLeavesARunningDemandAlone() {
        Window w;
        auto* label = w.get<QLabel>("Label13");
        w.get<QDoubleSpinBox>("SValue")->setValue(31.0); // e = 10: 100 steps open
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.text("EOutLevel"), QStringLiteral("100"));
        for (int tick = 1; tick <= 60; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(label->text(), QStringLiteral("12 %"));

        // 40 steps are left, fewer than the minimum step (50): they run on
        // only because the movement has started.
        w.click(1);
        w.form.TimerRefreshTimer();
        QCOMPARE(w.lamp("LedOpen"), Red);
        // Drying's first increment, -0.278 steps, only uses up the fraction
        // that Heating carried (0.278): the demand stays as it was, with the
        // one step issued since.
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.text("EOutLevel"), QStringLiteral("39"));
        QCOMPARE(w.text("Ead_level"), QStringLiteral("0.000"));
        for (int tick = 62; tick <= 100; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(w.lamp("LedOpen"), Red);
        QCOMPARE(label->text(), QStringLiteral("20 %"));
        w.form.TimerRefreshTimer();
        QVERIFY(!w.lamp("LedOpen").isValid());
        QCOMPARE(label->text(), QStringLiteral("20 %"));
    }

    void travelIsReadOnEveryTick() {
        Window w;
        w.get<QSpinBox>("Hod")->setValue(10);
        QCOMPARE(w.timer("TimerRefresh")->interval(), 300);
        w.form.TimerRefreshTimer();
        QCOMPARE(w.timer("TimerRefresh")->interval(), 20);
    }

    void forcedStateKeepsALampRed() {
        Window w;
        w.get<QDoubleSpinBox>("CValue")->setValue(40.0);
        for (int period = 0; period < 3; ++period) {
            w.form.TimerRegulacijaTimer();
            QCOMPARE(w.text("EOutLevel"), QStringLiteral("0"));
            for (int tick = 0; tick < 5; ++tick) {
                w.form.TimerRefreshTimer();
                QCOMPARE(w.lamp("LedClose"), Red);
                QVERIFY(!w.lamp("LedOpen").isValid());
            }
        }
    }

    // Committed, a value beyond the range is read at its limit: an error
    // against REAL 30.0 of 90.0 or -50.0, in tenths.
    void typedValuesStayInRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("taken");
        QTest::addColumn<int>("error");
        QTest::newRow("above") << "999" << 120.0 << 900;
        QTest::newRow("below") << "-999" << -20.0 << -500;
    }
    void typedValuesStayInRange() {
        QFETCH(QString, typed);
        QFETCH(double, taken);
        QFETCH(int, error);
        Window w;
        auto* set = w.get<QDoubleSpinBox>("SValue");
        set->setFocus();
        set->selectAll();
        QTest::keyClicks(set, typed);
        QTest::keyClick(set, Qt::Key_Return);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.form.state().PrevDelta, error);
        QCOMPARE(set->value(), taken);
    }

    void lampClickPicksAColourUntilTheNextTick() {
        Window w;
        auto* lamp = w.get<TColorButton>("LedOpen");
        QTest::mouseClick(lamp, Qt::LeftButton);
        auto* dialog = lamp->findChild<QColorDialog*>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }));
        QCOMPARE(dialog->currentColor(), lamp->palette().button().color());
        // Modeless: nothing blocks the window, so closing it ends the
        // program. A second click while it is open keeps no second one, and
        // leaves the colour being picked, and the chooser's place, alone.
        QVERIFY(!QGuiApplication::modalWindow());
        dialog->setCurrentColor(Qt::green);
        const QPoint place = dialog->pos();
        QTest::mouseClick(lamp, Qt::LeftButton);
        QCOMPARE(lamp->findChildren<QColorDialog*>(), QList<QColorDialog*>{dialog});
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->currentColor(), QColor(Qt::green));
        QCOMPARE(dialog->pos(), place);
        dialog->accept();
        QCOMPARE(lamp->buttonColor(), QColor(Qt::green));
        w.form.TimerRefreshTimer();
        QVERIFY(!lamp->buttonColor().isValid());
    }

    // A lamp keeps one chooser, built on its first click and shown again on
    // later ones. However the last opening ended, the next starts from the
    // lamp's present colour; Escape and Cancel leave the lamp as it was.
    void chooserIsKeptAndReopensFromTheLamp_data() {
        QTest::addColumn<QString>("close"); // how the first opening ends, green picked
        QTest::addColumn<bool>("ticked");   // an actuator tick before the lamp is read
        QTest::addColumn<QColor>("lamp");   // the lamp's colour then
        QTest::newRow("Escape") << "Escape" << false << QColor();
        QTest::newRow("Cancel") << "Cancel" << false << QColor();
        QTest::newRow("OK") << "OK" << false << QColor(Qt::green);
        QTest::newRow("OK, then a tick") << "OK" << true << QColor();
    }
    void chooserIsKeptAndReopensFromTheLamp() {
        QFETCH(QString, close);
        QFETCH(bool, ticked);
        QFETCH(QColor, lamp);
        Window w;
        auto* button = w.get<TColorButton>("LedOpen");
        QTest::mouseClick(button, Qt::LeftButton);
        auto* dialog = button->findChild<QColorDialog*>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }));
        dialog->setCurrentColor(Qt::green);
        if (close == "Escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            buttons->button(close == "OK" ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
        }
        QVERIFY(!dialog->isVisible());
        if (ticked)
            w.form.TimerRefreshTimer();
        QCOMPARE(button->buttonColor(), lamp);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->findChildren<QColorDialog*>(), QList<QColorDialog*>{dialog});
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }));
        QCOMPARE(dialog->currentColor(),
                 lamp.isValid() ? lamp : button->palette().button().color());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("OPEN lamp colour"));
    }

    // A lamp's chooser shows the title set last: before the chooser was
    // built, while it is open, or while it is kept hidden between openings.
    // An empty title is Qt's own.
    void chooserShowsTheTitleSetLast_data() {
        QTest::addColumn<QString>("first");   // set before the first click
        QTest::addColumn<QString>("renamed"); // while the chooser is "open" or "hidden", or never
        QTest::addColumn<QString>("then");
        const QString openLamp = QStringLiteral("OPEN lamp colour");
        const QString closeLamp = QStringLiteral("CLOSE lamp colour");
        QTest::newRow("named before it is built") << openLamp << QString() << QString();
        QTest::newRow("named while open") << QString() << "open" << openLamp;
        QTest::newRow("named while hidden") << QString() << "hidden" << openLamp;
        QTest::newRow("renamed while open") << openLamp << "open" << closeLamp;
        QTest::newRow("renamed while hidden") << openLamp << "hidden" << closeLamp;
        QTest::newRow("cleared while hidden") << openLamp << "hidden" << QString();
    }
    void chooserShowsTheTitleSetLast() {
        QFETCH(QString, first);
        QFETCH(QString, renamed);
        QFETCH(QString, then);
        const QString qtTitle = QColorDialog().windowTitle();
        QVERIFY(!qtTitle.isEmpty());
        TColorButton lamp;
        lamp.setChooserTitle(first);
        lamp.click();
        auto* chooser = lamp.findChild<QColorDialog*>();
        QVERIFY(chooser);
        QVERIFY(chooser->isVisible());
        QString shown = first;
        if (!renamed.isEmpty()) {
            if (renamed == "hidden")
                chooser->reject();
            lamp.setChooserTitle(then);
            shown = then;
            if (renamed == "hidden") {
                QVERIFY(!chooser->isVisible());
                lamp.click();
            }
        }
        QCOMPARE(lamp.findChildren<QColorDialog*>(), QList<QColorDialog*>{chooser});
        QVERIFY(chooser->isVisible());
        QCOMPARE(lamp.chooserTitle(), shown);
        QCOMPARE(chooser->windowTitle(), shown.isEmpty() ? qtTitle : shown);
    }

    // The chooser opens beside the window where the screen has room, and
    // hides none of the values. The window stands at one side of the screen,
    // `margin` pixels from its edge: 100 leave room for part of the chooser
    // only, which is no room.
    void chooserLeavesTheValuesInSight_data() {
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("margin");
        QTest::newRow("room on the right") << "left" << 0;
        QTest::newRow("room on the left") << "right" << 0;
        QTest::newRow("some room on the right") << "right" << 100;
    }
    void chooserLeavesTheValuesInSight() {
        QFETCH(QString, side);
        QFETCH(int, margin);
        Window w;
        const QRect screen = w.form.screen()->availableGeometry();
        const int right = screen.right() + 1 - w.form.frameGeometry().width();
        w.form.move(side == "left" ? screen.left() + margin : right - margin, screen.top());
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        QTest::mouseClick(w.get<TColorButton>("LedClose"), Qt::LeftButton);
        auto* dialog = w.get<QColorDialog>(QString());
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }));
        if (screen.width() < w.form.frameGeometry().width() + dialog->frameGeometry().width())
            QSKIP("the screen has no room beside the window");
        const QRect chooser = dialog->frameGeometry();
        QVERIFY(screen.contains(chooser));
        for (const char* group : {"GroupBox1", "RadioGroup1", "GroupBox2", "GroupBox3"}) {
            auto* box = w.get<QWidget>(group);
            QVERIFY2(!chooser.intersects(QRect(box->mapToGlobal(QPoint(0, 0)), box->size())),
                     group);
        }
    }

    // Each lamp's chooser says which lamp it is for, and the second opens
    // clear of the first as well as of the window's values: the first time,
    // and when both are opened again after Cancel, in the other order, with
    // the window moved to where the first chooser stood.
    void choosersNameTheirLampsAndHideNothing_data() {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("first openings") << false;
        QTest::newRow("opened again") << true;
    }
    void choosersNameTheirLampsAndHideNothing() {
        QFETCH(bool, reopened);
        Window w;
        const QRect screen = w.form.screen()->availableGeometry();
        w.form.move(screen.topLeft());
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        if (reopened) {
            for (const char* lamp : {"LedClose", "LedOpen"}) {
                auto* button = w.get<TColorButton>(lamp);
                QTest::mouseClick(button, Qt::LeftButton);
                QVERIFY(QTest::qWaitFor(
                    [&] { return button->findChild<QColorDialog*>()->isVisible(); }));
            }
            for (const char* lamp : {"LedOpen", "LedClose"})
                w.get<TColorButton>(lamp)->findChild<QColorDialog*>()->reject();
            const QPoint first = w.get<TColorButton>("LedClose")
                                     ->findChild<QColorDialog*>()
                                     ->frameGeometry()
                                     .topLeft();
            w.form.move(first);
            QVERIFY(QTest::qWaitFor([&] { return w.form.frameGeometry().topLeft() == first; }));
        }
        QList<QColorDialog*> choosers;
        for (const auto& [lamp, title] : {std::pair{"LedOpen", "OPEN lamp colour"},
                                          std::pair{"LedClose", "CLOSE lamp colour"}}) {
            auto* button = w.get<TColorButton>(lamp);
            QTest::mouseClick(button, Qt::LeftButton);
            auto* dialog = button->findChild<QColorDialog*>();
            QVERIFY(dialog);
            QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }));
            QCOMPARE(dialog->windowTitle(), QString::fromUtf8(title));
            choosers << dialog;
        }
        const QRect window = w.form.frameGeometry();
        const QSize chooser = choosers[0]->frameGeometry().size();
        if (screen.width() < window.width() + chooser.width() ||
            screen.height() < window.height() + chooser.height())
            QSKIP("the screen has no room for both choosers beside the window");
        const QRect first = choosers[0]->frameGeometry();
        const QRect second = choosers[1]->frameGeometry();
        QVERIFY(screen.contains(first));
        QVERIFY(screen.contains(second));
        QVERIFY(!first.intersects(second));
        for (const QRect& frame : {first, second})
            QVERIFY(!frame.intersects(window));
    }

    void faultIsReportedAndStopsOnlyItsTimer() {
        TFRegulacija form;
        auto* refresh = form.findChild<TTimer*>("TimerRefresh");
        auto* regulation = form.findChild<TTimer*>("TimerRegulacija");
        // A zero band is out of the input's range; widen it to reach the fault.
        auto* prop = form.findChild<QDoubleSpinBox*>("Prop");
        prop->setMinimum(0.0);
        prop->setValue(0.0);
        form.findChild<QSpinBox*>("Hod")->setValue(1);
        regulation->setInterval(1);
        regulation->start();
        QVERIFY(QTest::qWaitFor([&] { return visibleTopLevels("QMessageBox").size() == 1; }));
        auto* box = qobject_cast<QMessageBox*>(visibleTopLevels("QMessageBox").first());
        QCOMPARE(box->text(), QStringLiteral("Division by zero"));
        QVERIFY(!regulation->isActive());
        QVERIFY(refresh->isActive());
        QSignalSpy ticks(refresh, &TTimer::timeout);
        QVERIFY(QTest::qWaitFor([&] { return ticks.count() > 5; }));
        QCOMPARE(visibleTopLevels("QMessageBox").size(), 1);
    }

    // A fault ends in the handler that raised it: the regulation stops, the
    // results stay and the one report shows.
    void faultStaysInItsHandler() {
        Window w;
        auto* prop = w.get<QDoubleSpinBox>("Prop");
        prop->setMinimum(0.0);
        prop->setValue(0.0);
        w.timer("TimerRegulacija")->start();
        QVERIFY_THROWS_NO_EXCEPTION(w.form.TimerRegulacijaTimer());
        QVERIFY(!w.timer("TimerRegulacija")->isActive());
        QCOMPARE(w.results(), (QStringList{"0", "0", "0", "0"}));
        QCOMPARE(visibleTopLevels("QMessageBox").size(), 1);
    }

    // The window keeps its design size whatever asks it to change, and tells
    // a window manager so: its least and largest sizes are the same.
    void keepsItsDesignSize_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("resize") << "resize";
        QTest::newRow("maximise") << "maximise";
        QTest::newRow("full screen") << "full screen";
    }
    void keepsItsDesignSize() {
        QFETCH(QString, change);
        if (change == "full screen" && qEnvironmentVariableIsSet("REGULATION_WINE"))
            QSKIP("Wine with no window manager does not give a window back its size "
                  "after full screen");
        Window w;
        const QSize design(295, 292);
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        QCOMPARE(w.form.windowHandle()->minimumSize(), design);
        QCOMPARE(w.form.windowHandle()->maximumSize(), design);
        if (change == "resize")
            w.form.resize(600, 500);
        else if (change == "maximise")
            w.form.showMaximized();
        else
            w.form.showFullScreen();
        QVERIFY(QTest::qWaitFor([&] { return w.form.windowState() == Qt::WindowNoState; }));
        QCoreApplication::processEvents();
        QCOMPARE(w.form.size(), design);
        QCOMPARE(w.form.windowHandle()->size(), design);
        QCOMPARE(w.get<QGroupBox>("GroupBox4")->geometry(), QRect(2, 192, 288, 96));
    }

    // One size, so no maximise button: the window asks the window manager for
    // a title, a menu, minimise and close alone (window_manager_test.sh sees
    // a real one follow).
    void asksForNoMaximiseButton() {
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        const Qt::WindowFlags flags = w.form.windowHandle()->flags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        for (const Qt::WindowType kept : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                          Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint})
            QVERIFY(flags.testFlag(kept));
    }

    // Nothing is mirrored under a right-to-left layout (Qt's -reverse): the
    // captions are English, and a half mirrored window misleads.
    void staysLeftToRight() {
        if (!QGuiApplication::isRightToLeft())
            QSKIP("needs -reverse");
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        for (QWidget* widget : w.form.findChildren<QWidget*>())
            QVERIFY2(widget->isLeftToRight(), qPrintable(widget->objectName()));
        // The text on the left of its input, the spin buttons on the right.
        auto* set = w.get<QDoubleSpinBox>("SValue");
        QVERIFY(set->findChild<QLineEdit*>()->x() < set->width() / 2);
    }

    void captionsClearOfChildren() {
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        for (QGroupBox* group : w.form.findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect caption = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                 QStyle::SC_GroupBoxLabel, group);
            for (QWidget* child : group->findChildren<QWidget*>()) {
                if (!child->isVisible())
                    continue;
                const QRect rect(child->mapTo(group, QPoint(0, 0)), child->size());
                QVERIFY2(!rect.intersects(caption),
                         qPrintable(group->objectName() + " covers " + child->objectName()));
                QVERIFY2(group->rect().contains(rect),
                         qPrintable(child->objectName() + " outside " + group->objectName()));
            }
        }
    }

    // Run in a locale with a decimal comma: LC_ALL=de_DE.UTF-8.
    void commaLocale() {
        if (QLocale::system().decimalPoint() != QLatin1String(","))
            QSKIP("needs a locale with a decimal comma");
        Window w;
        w.get<QDoubleSpinBox>("SValue")->setValue(31.0);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.results(), (QStringList{"100", "1,0", "0,278", "100,278"}));
        // The fields' words give their ranges with the same separator.
        QCOMPARE(w.get<QWidget>("Prop")->toolTip(),
                 QStringLiteral("Proportional band Xp, process unit, 1,0 to 100,0"));
        // No group separator, however large the increment.
        w.get<QDoubleSpinBox>("SValue")->setValue(25.0);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.text("Ed_level"), QStringLiteral("-601,389"));
        w.get<QDoubleSpinBox>("SValue")->setValue(35.0);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.text("Ed_level"), QStringLiteral("1001,389"));
    }
};

int main(int argc, char** argv) {
    Application application(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"

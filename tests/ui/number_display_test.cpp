// What the operator reads: every number whole in its field, in one digit
// system, with the locale's decimal separator and nothing else of the locale.
#include "tests/support/ShownText.h"
#include "tests/support/WindowFixture.h"
#include "ui/Application.h"
#include "ui/controls/TEdit.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>

#include <cmath>

class NumberDisplayTest : public QObject {
    Q_OBJECT

private slots:
    // The widest texts each field can come to with inputs in their ranges.
    void resultFieldsShowTheWholeText_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("Delta at its widest") << "EDelta" << local("-140.0");
        QTest::newRow("d_level under drying") << "Ed_level" << local("-100.278");
        QTest::newRow("d_level in thousands") << "Ed_level" << local("2001.389");
        QTest::newRow("d_level at its widest") << "Ed_level" << local("-71000.000");
        QTest::newRow("ad_level") << "Ead_level" << local("-0.999");
        QTest::newRow("OutLevel saturated") << "EOutLevel"
                                            << "-2147483648";
    }
    void resultFieldsShowTheWholeText() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto* edit = w.get<QLineEdit>(field);
        edit->setText(text);
        verifyShownWhole(edit);
    }

    // Texts that fit keep the field's own font; a long one is drawn smaller
    // and its tooltip tells it whole under the field's own words.
    void onlyLongTextsShrink() {
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto* edit = w.get<TEdit>("Ed_level");
        const QFont own = edit->parentWidget()->font();
        edit->setText(local("0.278"));
        QCOMPARE(edit->font(), own);
        QVERIFY(!edit->isShrunk());

        edit->setText(local("-71000.000"));
        QVERIFY(edit->isShrunk());
        QVERIFY(edit->font().pointSizeF() <= own.pointSizeF());
        verifyShownWhole(edit);
        // One step bigger would not have fitted.
        QFont bigger = edit->font();
        bigger.setPointSizeF(bigger.pointSizeF() + 0.25);
        if (bigger.pointSizeF() <= own.pointSizeF())
            QVERIFY(QFontMetricsF(bigger).horizontalAdvance(edit->text()) + 1 >
                    textRoom(edit).width());

        edit->setToolTip(QStringLiteral("Increment"));
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &help);
        QVERIFY(QTest::qWaitFor([&] { return QToolTip::isVisible(); }));
        QCOMPARE(QToolTip::text(), "Increment\n" + local("-71000.000"));
        QToolTip::hideText();

        edit->setText(local("0.278"));
        QVERIFY(!edit->isShrunk());
        QCOMPARE(edit->font(), own);
    }

    // The widest increment there is: a band of one tenth's worth of process
    // unit, integral time one period, an error that swings from forced
    // closed across the whole range.
    void widestIncrementFromTheInputs() {
        Window w;
        w.click(1);
        w.get<QDoubleSpinBox>("Prop")->setValue(1.0);
        w.get<QSpinBox>("Integ")->setValue(1);
        w.get<QDoubleSpinBox>("SValue")->setValue(-20.0);
        w.get<QDoubleSpinBox>("CValue")->setValue(120.0);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.text("EDelta"), local("-140.0"));
        w.get<QDoubleSpinBox>("SValue")->setValue(120.0);
        w.get<QDoubleSpinBox>("CValue")->setValue(119.0);
        w.form.TimerRegulacijaTimer();
        QCOMPARE(w.results(),
                 (QStringList{"-500", local("1.0"), local("0.000"), local("-71000.000")}));
    }

    // printf's rounding of exact ties and the sign of a small negative value.
    void exactTiesAndSmallNegatives_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("integ");
        QTest::addColumn<QStringList>("dLevels");
        // 0.5625 and 0.0625 are exact binary ties: to even, as printf does.
        QTest::newRow("ties") << 0 << 8 << QStringList{local("0.562"), local("0.062")};
        // -6.25e-5 is a negative value that rounds to zero: it keeps its sign.
        QTest::newRow("tiny negative")
            << 1 << 8000 << QStringList{local("-0.500"), local("-0.000")};
    }
    void exactTiesAndSmallNegatives() {
        QFETCH(int, type);
        QFETCH(int, integ);
        QFETCH(QStringList, dLevels);
        Window w;
        w.click(type);
        w.get<QDoubleSpinBox>("Prop")->setValue(100.0);
        w.get<QSpinBox>("Integ")->setValue(integ);
        w.get<QDoubleSpinBox>("SValue")->setValue(30.1);
        QStringList shown;
        for (int period = 0; period < dLevels.size(); ++period) {
            w.form.TimerRegulacijaTimer();
            shown << w.text("Ed_level");
        }
        QCOMPARE(shown, dLevels);
    }

    // The bar's own text and the label beside it in Latin digits whatever the
    // locale's digits are.
    void percentInLatinDigits() {
        Window w;
        w.get<QDoubleSpinBox>("CValue")->setValue(20.0); // forced open
        w.form.TimerRegulacijaTimer();
        for (int tick = 0; tick < 60; ++tick)
            w.form.TimerRefreshTimer();
        QCOMPARE(w.get<QLabel>("Label13")->text(), QStringLiteral("12 %"));
        QCOMPARE(w.get<QProgressBar>("ProgressBar1")->text(), QStringLiteral("12%"));
    }

    // The percentage shows on the group's own background: no lighter patch
    // around "N %".
    void percentSitsOnTheGroupsBackground() {
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        auto* group = w.get<QGroupBox>("GroupBox4");
        auto* label = w.get<QLabel>("Label13");
        auto* lamp = w.get<QWidget>("LedClose");
        const QImage image = group->grab().toImage();
        const qreal scale = image.devicePixelRatio();
        auto colourAt = [&](QPoint point) {
            return image.pixelColor((QPointF(point) * scale).toPoint());
        };
        // A corner of the label, clear of its text, and a spot of the group
        // right of the lamps that nothing covers.
        const QPoint corner = label->mapTo(group, QPoint(0, 0));
        const QPoint empty = lamp->mapTo(group, QPoint(lamp->width() + 20, lamp->height() / 2));
        QCOMPARE(colourAt(corner), colourAt(empty));
    }
};

int main(int argc, char** argv) {
    Application application(argc, argv);
    NumberDisplayTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "number_display_test.moc"

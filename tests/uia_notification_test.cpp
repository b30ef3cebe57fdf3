// Windows: what a screen reader gets through UI Automation of the valve's
// movement. The window's notifier raises through a recorder in place of
// UiaRaiseNotificationEvent, which Wine 8 lacks; the recorder keeps what a
// notification carries and when it came.
#include "tests/WindowFixture.h"
#include "ui/accessibility/AnnouncementPacer.h"
#include "ui/accessibility/MovementAnnouncer.h"
#include "ui/accessibility/UiaNoticeElement.h"
#include "ui/accessibility/UiaNotifier.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <oleauto.h>

#include <vector>

namespace {

struct Raised {
    IRawElementProviderSimple* provider;
    int kind;
    int processing;
    QString text;
    QString activity;
    qint64 atNs; // on `clock`
};

QElapsedTimer clock;
std::vector<Raised> raised;

HRESULT WINAPI record(IRawElementProviderSimple* provider, int kind, int processing, BSTR text,
                      BSTR activity) {
    raised.push_back(
        {provider, kind, processing, QString::fromWCharArray(text, int(SysStringLen(text))),
         QString::fromWCharArray(activity, int(SysStringLen(activity))), clock.nsecsElapsed()});
    return S_OK;
}

VARIANT valueOf(IRawElementProviderSimple* element, PROPERTYID id) {
    VARIANT value;
    VariantInit(&value);
    if (FAILED(element->GetPropertyValue(id, &value)))
        value.vt = VT_ERROR;
    return value;
}

// The window with the recorder in place of the system's function.
struct Recorded : Window {
    UiaNotifier* notifier = form.findChild<UiaNotifier*>();
    QSignalSpy told{form.findChild<MovementAnnouncer*>(), &MovementAnnouncer::told};

    Recorded() {
        raised.clear();
        clock.start();
        if (!notifier)
            qFatal("the window has no UI Automation notifier");
        notifier->setRaise(record);
    }
    QStringList toldTexts() const {
        QStringList texts;
        for (const QList<QVariant>& arguments : told)
            texts << arguments.at(0).toString();
        return texts;
    }
    // REAL typed, one regulation period, then `ticks` actuator ticks.
    void drive(double real, int ticks) {
        get<QDoubleSpinBox>("CValue")->setValue(real);
        form.TimerRegulacijaTimer();
        for (int tick = 0; tick < ticks; ++tick)
            form.TimerRefreshTimer();
    }
};

QStringList raisedTexts() {
    QStringList texts;
    for (const Raised& one : raised)
        texts << one.text;
    return texts;
}

} // namespace

class UiaNotificationTest : public QObject {
    Q_OBJECT

private slots:
    // The element a notification comes from tells the screen reader whose
    // it is, the program's window, and is nothing a user can reach.
    void elementReportsTheWindowAndIsOutOfReach() {
        Recorded w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        IRawElementProviderSimple* element = w.notifier->element();

        const VARIANT window = valueOf(element, UIA_NativeWindowHandlePropertyId);
        QCOMPARE(window.vt, VARTYPE(VT_I4));
        QCOMPARE(window.lVal, LONG(reinterpret_cast<LONG_PTR>(HWND(w.form.winId()))));
        const VARIANT process = valueOf(element, UIA_ProcessIdPropertyId);
        QCOMPARE(process.vt, VARTYPE(VT_I4));
        QCOMPARE(process.lVal, LONG(GetCurrentProcessId()));
        for (const PROPERTYID id :
             {UIA_IsKeyboardFocusablePropertyId, UIA_HasKeyboardFocusPropertyId,
              UIA_IsControlElementPropertyId, UIA_IsContentElementPropertyId}) {
            const VARIANT value = valueOf(element, id);
            QCOMPARE(value.vt, VARTYPE(VT_BOOL));
            QVERIFY2(value.boolVal == VARIANT_FALSE, qPrintable(QString::number(id)));
        }
        const VARIANT offscreen = valueOf(element, UIA_IsOffscreenPropertyId);
        QCOMPARE(offscreen.vt, VARTYPE(VT_BOOL));
        QVERIFY(offscreen.boolVal == VARIANT_TRUE);
        VARIANT name = valueOf(element, UIA_NamePropertyId);
        QCOMPARE(name.vt, VARTYPE(VT_BSTR));
        QCOMPARE(QString::fromWCharArray(name.bstrVal), QStringLiteral("Valve movement"));
        VariantClear(&name);

        ProviderOptions options{};
        QVERIFY(SUCCEEDED(element->get_ProviderOptions(&options)));
        QVERIFY(options & ProviderOptions_ServerSideProvider);
        IRawElementProviderSimple* host = element;
        QVERIFY(SUCCEEDED(element->get_HostRawElementProvider(&host)));
        QVERIFY(!host);
        IUnknown* pattern = element;
        QVERIFY(SUCCEEDED(element->GetPatternProvider(UIA_InvokePatternId, &pattern)));
        QVERIFY(!pattern);
        IUnknown* unknown = nullptr;
        QVERIFY(SUCCEEDED(
            element->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown))));
        QCOMPARE(static_cast<void*>(unknown), static_cast<void*>(element));
        unknown->Release();
    }

    // Every message the announcer tells, as Orca hears it on Linux, is
    // raised when it is told, in the same order, as a notification of one
    // kind, processing rule and activity. A movement that comes sooner than
    // the gap after the last message is held back; its end, the valve
    // standing, is what comes, not the drive that led there.
    void everyToldMessageIsRaisedAtMostOneEveryGap() {
        Recorded w;
        w.drive(20.0, 3); // below the band: forced open
        QCOMPARE(w.toldTexts(), QStringList{"OPEN: valve driven fully open"});
        QCOMPARE(raisedTexts(), w.toldTexts());
        w.drive(40.0, 5); // above it: forced closed, against the end stop after 3 ticks
        QCOMPARE(raised.size(), std::size_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(raised.size(), std::size_t(2), int(AnnouncementPacer::Gap) * 3);
        QCOMPARE(raisedTexts(),
                 (QStringList{"OPEN: valve driven fully open", "Valve stopped at 0 %"}));
        QCOMPARE(raisedTexts(), w.toldTexts());
        // The pacer counts whole milliseconds.
        QVERIFY(raised[1].atNs - raised[0].atNs >= (AnnouncementPacer::Gap - 1) * 1000000);
        for (const Raised& one : raised) {
            QCOMPARE(one.provider, w.notifier->element());
            QCOMPARE(one.kind, 4);       // NotificationKind_Other
            QCOMPARE(one.processing, 4); // NotificationProcessing_CurrentThenMostRecent
            QCOMPARE(one.activity, QStringLiteral("org.example.regulation.valve-movement"));
        }
        QTest::qWait(int(AnnouncementPacer::Gap) + 500);
        QCOMPARE(raised.size(), std::size_t(2));
    }

    // Where Windows has no such function, as under Wine 8, the messages are
    // told as before and nothing is raised or shown.
    void withoutTheFunctionNothingBreaks() {
        if (qEnvironmentVariableIsSet("REGULATION_WINE"))
            QVERIFY(!UiaNotifier::systemRaise());
        Recorded w;
        w.notifier->setRaise(nullptr);
        QVERIFY(!w.notifier->notify(QStringLiteral("Valve stopped at 0 %")));
        const QList<QWidget*> shown = QApplication::topLevelWidgets();
        w.drive(20.0, 3);
        QCOMPARE(w.toldTexts(), QStringList{"OPEN: valve driven fully open"});
        QVERIFY(raised.empty());
        QCOMPARE(QApplication::topLevelWidgets(), shown);
    }
};

QTEST_MAIN(UiaNotificationTest)
#include "uia_notification_test.moc"

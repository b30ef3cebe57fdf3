// Hands each message of the valve's movement to UI Automation on Windows, as a
// notification event, which NVDA (since 2018.1) and Narrator speak wherever
// the focus rests. Qt's windows platform plugin passes on none of the events
// by which Orca hears the announcer's notices on Linux: it drops their
// "shown", and NVDA, like Orca, speaks no change of an object without focus.
//
// UiaRaiseNotificationEvent comes with Windows 10 1709. It is looked up at
// run time in the system's uiautomationcore.dll, as Qt looks up its own UI
// Automation functions: where it is missing (Wine 8 has none) the notifier
// does nothing and tells no one. Built for Windows only; on Linux the notices
// and AT-SPI are the whole path.
#pragma once

#include <QObject>
#include <QString>

#include <windows.h>

// Not <uiautomation.h>: MinGW's uiautomationcoreapi.h names a parameter
// "new", which no C++ compiler takes.
#include <uiautomationclient.h>
#include <uiautomationcore.h>

class UiaNoticeElement;

class UiaNotifier : public QObject {
    Q_OBJECT

public:
    // NotificationKind_Other: a change of state that is neither an item
    // added or removed nor an action of the user's completed or aborted.
    static constexpr int Kind = 4;
    // NotificationProcessing_CurrentThenMostRecent: the message being spoken
    // is not cut off, and of those that come meanwhile only the latest is
    // spoken after it, as the pacer does before them: a movement already
    // over is not told.
    static constexpr int Processing = 4;
    // One activity for every message about the valve's movement, so that a
    // screen reader takes a newer one for the same thing as an older one.
    static constexpr const wchar_t* ActivityId = L"org.example.regulation.valve-movement";

    // UiaRaiseNotificationEvent (uiautomationcoreapi.h), whose enums MinGW's
    // headers do not have.
    using Raise = HRESULT(WINAPI*)(IRawElementProviderSimple* provider, int kind, int processing,
                                   BSTR text, BSTR activity);
    // The system's function, or null where Windows has none.
    static Raise systemRaise();

    // Notifies from an element that reports `window`'s native window.
    explicit UiaNotifier(QWidget* window, Raise raise = systemRaise());
    ~UiaNotifier() override;

    // Another function to raise with, a recorder in tests; null for none.
    void setRaise(Raise raise) { raise_ = raise; }
    IRawElementProviderSimple* element() const;

public slots:
    // Raises the message: false when there is no function or it failed,
    // which no one is told of, as no screen reader may be listening.
    bool notify(const QString& message);

private:
    Raise raise_;
    UiaNoticeElement* element_;
};

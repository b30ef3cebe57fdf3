// The element that UI Automation notifications about the valve are raised
// from, on Windows: part of no tree, never focused, never drawn, and reporting
// the program's window as its native window.
//
// Why such an element. A notification event is raised from a provider
// (UiaRaiseNotificationEvent's first argument), and a screen reader looks at
// that element before it speaks: NVDA takes the element's cached
// NativeWindowHandle, drops events of elements without one, and speaks only
// those of a native UI Automation window of the foreground program. Qt's
// window answers WM_GETOBJECT with a provider of its own, so its handle makes
// the element one of a native UI Automation window; but Qt's provider is
// private, and the window's host provider (UiaHostProviderFromHwnd) is the
// window itself, which has the focus state and the size of the window. This
// element only says where it belongs: it is not in the control or content
// view that a user browses (IsControlElement, IsContentElement false), it is
// off the screen (IsOffscreen) and not keyboard-focusable, and no host
// provider stands behind it, so no client takes it for the window.
#pragma once

#include <QPointer>

#include <atomic>

#include <windows.h>

// Not <uiautomation.h>: MinGW's uiautomationcoreapi.h names a parameter
// "new", which no C++ compiler takes.
#include <uiautomationclient.h>
#include <uiautomationcore.h>

class QWidget;

class UiaNoticeElement : public IRawElementProviderSimple {
public:
    // The element's name and automation id, for tools that list it.
    static constexpr const wchar_t* Name = L"Valve movement";
    static constexpr const wchar_t* AutomationId = L"ValveMovement";

    explicit UiaNoticeElement(QWidget* window);

    // IUnknown: the element lives while UI Automation or its owner holds it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IRawElementProviderSimple.
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** provider) override;
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override;

private:
    virtual ~UiaNoticeElement() = default;

    // UI Automation may ask after the window is gone: the element then
    // reports no window.
    QPointer<QWidget> window_;
    std::atomic<ULONG> references_{1};
};

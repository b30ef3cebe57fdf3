#include "ui/accessibility/UiaNoticeElement.h"

#include <QWidget>

#include <oleauto.h>

namespace {

// UIA_CustomControlTypeId, which MinGW's headers leave out: a kind of control
// that UI Automation has no name for.
constexpr LONG CustomControlType = 50025;

void setBool(VARIANT* value, bool on) {
    value->vt = VT_BOOL;
    value->boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
}

void setInt(VARIANT* value, LONG number) {
    value->vt = VT_I4;
    value->lVal = number;
}

HRESULT setText(VARIANT* value, const wchar_t* text) {
    value->bstrVal = SysAllocString(text);
    if (!value->bstrVal)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    return S_OK;
}

} // namespace

UiaNoticeElement::UiaNoticeElement(QWidget* window) : window_(window) {}

HRESULT UiaNoticeElement::QueryInterface(REFIID id, void** object) {
    if (!object)
        return E_INVALIDARG;
    if (id == __uuidof(IUnknown) || id == __uuidof(IRawElementProviderSimple)) {
        *object = static_cast<IRawElementProviderSimple*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG UiaNoticeElement::AddRef() {
    return ++references_;
}

ULONG UiaNoticeElement::Release() {
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT UiaNoticeElement::get_ProviderOptions(ProviderOptions* options) {
    if (!options)
        return E_INVALIDARG;
    // In the program's own process; UI Automation calls it on the thread
    // that made it, the window's, where the window may be asked for its
    // handle.
    *options =
        ProviderOptions(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
    return S_OK;
}

HRESULT UiaNoticeElement::GetPatternProvider(PATTERNID /*pattern*/, IUnknown** provider) {
    if (!provider)
        return E_INVALIDARG;
    *provider = nullptr; // it can be neither invoked, nor read, nor changed
    return S_OK;
}

HRESULT UiaNoticeElement::GetPropertyValue(PROPERTYID property, VARIANT* value) {
    if (!value)
        return E_INVALIDARG;
    value->vt = VT_EMPTY; // UI Automation's "not supported": its default
    switch (property) {
    case UIA_NativeWindowHandlePropertyId:
        // UI Automation carries a window handle as a 32-bit integer; a
        // handle's value fits in it on 64-bit Windows too.
        if (window_ && window_->internalWinId())
            setInt(value, LONG(reinterpret_cast<LONG_PTR>(HWND(window_->internalWinId()))));
        return S_OK;
    case UIA_ProcessIdPropertyId:
        setInt(value, LONG(GetCurrentProcessId()));
        return S_OK;
    case UIA_ControlTypePropertyId:
        setInt(value, CustomControlType);
        return S_OK;
    case UIA_NamePropertyId:
        return setText(value, Name);
    case UIA_AutomationIdPropertyId:
        return setText(value, AutomationId);
    case UIA_IsKeyboardFocusablePropertyId:
    case UIA_HasKeyboardFocusPropertyId:
    case UIA_IsControlElementPropertyId:
    case UIA_IsContentElementPropertyId:
        setBool(value, false);
        return S_OK;
    case UIA_IsOffscreenPropertyId:
        setBool(value, true);
        return S_OK;
    default:
        return S_OK;
    }
}

HRESULT UiaNoticeElement::get_HostRawElementProvider(IRawElementProviderSimple** host) {
    if (!host)
        return E_INVALIDARG;
    *host = nullptr; // no window of its own
    return S_OK;
}

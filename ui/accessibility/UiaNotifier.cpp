#include "ui/accessibility/UiaNotifier.h"

#include "ui/accessibility/UiaNoticeElement.h"

#include <QWidget>

#include <oleauto.h>

UiaNotifier::Raise UiaNotifier::systemRaise() {
    // From the system folder alone, never from beside the program. The
    // library stays loaded for the process's life, as Qt's own use keeps it.
    const HMODULE library =
        LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return nullptr;
    // Through a function pointer type of no arguments, which any function
    // pointer converts to and from without a warning.
    return reinterpret_cast<Raise>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "UiaRaiseNotificationEvent")));
}

UiaNotifier::UiaNotifier(QWidget* window, Raise raise)
    : QObject(window), raise_(raise), element_(new UiaNoticeElement(window)) {}

UiaNotifier::~UiaNotifier() {
    element_->Release();
}

IRawElementProviderSimple* UiaNotifier::element() const {
    return element_;
}

bool UiaNotifier::notify(const QString& message) {
    if (!raise_)
        return false;
    BSTR text =
        SysAllocStringLen(reinterpret_cast<const OLECHAR*>(message.utf16()), UINT(message.size()));
    BSTR activity = SysAllocString(ActivityId);
    const HRESULT result =
        text && activity ? raise_(element_, Kind, Processing, text, activity) : E_OUTOFMEMORY;
    SysFreeString(text);
    SysFreeString(activity);
    return SUCCEEDED(result);
}

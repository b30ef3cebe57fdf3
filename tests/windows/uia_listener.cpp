// A UI Automation client of the tests' own, for Windows: it listens to the
// program's window as a screen reader would and writes down what it hears.
//
//   uia_listener SECONDS [TITLE]
//
// Waits up to SECONDS for a top-level window titled TITLE ("Regulation"),
// subscribes to its notification events in both of UI Automation's client
// interfaces (IUIAutomation5::AddNotificationEventHandler, and the core
// API's UiaAddEvent), and to the text changes of its fields as well, which
// tells whether events reach the client at all. Then it says "listening"
// and listens for SECONDS. One line on stdout per step, with its HRESULT, and
// per notification heard; the last line counts the events:
//
//   heard: N notifications, N core notifications, N text changes
//
// Exits 0 once it has listened, whatever it heard or failed to subscribe to,
// so that the caller judges it; 2 on bad arguments, 3 without the window.
#include "tests/windows/wait_for_window.h"

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <uiautomation.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>

namespace {

// Events come on UI Automation's threads, lines from each whole.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex output;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> coreNotifications{0};

__attribute__((format(printf, 1, 2))) void line(const char* format, ...) {
    const std::lock_guard<std::mutex> lock(output);
    va_list arguments{};
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A BSTR as UTF-8, for the console.
std::string utf8(BSTR text) {
    if (!text)
        return "(null)";
    const int length = int(SysStringLen(text));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

void WINAPI coreEvent(UiaEventArgs* arguments, SAFEARRAY* /*requested*/, BSTR /*tree*/) {
    if (arguments && arguments->EventId == UIA_NotificationEventId)
        ++coreNotifications;
    line("core event: type %d, id %d", arguments ? int(arguments->Type) : -1,
         arguments ? arguments->EventId : -1);
}

// The COM client's handler for both kinds of event it subscribes to.
class Handler final : public IUIAutomationNotificationEventHandler,
                      public IUIAutomationEventHandler {
public:
    std::atomic<int> notifications{0};
    std::atomic<int> textChanges{0};

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        if (id == __uuidof(IUnknown) || id == __uuidof(IUIAutomationNotificationEventHandler))
            *object = static_cast<IUIAutomationNotificationEventHandler*>(this);
        else if (id == __uuidof(IUIAutomationEventHandler))
            *object = static_cast<IUIAutomationEventHandler*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Lives on main's stack until the handlers are removed and the client
    // is released: counting serves no end.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE HandleNotificationEvent(IUIAutomationElement* /*sender*/,
                                                      NotificationKind kind,
                                                      NotificationProcessing processing, BSTR text,
                                                      BSTR activity) override {
        ++notifications;
        line("notification: kind %d, processing %d, activity \"%s\": %s", int(kind),
             int(processing), utf8(activity).c_str(), utf8(text).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement* /*sender*/,
                                                    EVENTID id) override {
        if (id == UIA_Text_TextChangedEventId)
            ++textChanges;
        return S_OK;
    }
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: uia_listener SECONDS [TITLE]\n", stderr);
        return 2;
    }
    const long seconds = std::wcstol(argv[1], nullptr, 10);
    if (seconds <= 0) {
        std::fputs("uia_listener: SECONDS must be a positive number\n", stderr);
        return 2;
    }
    const wchar_t* title = argc == 3 ? argv[2] : L"Regulation";
    const DWORD listening = DWORD(seconds) * 1000;
    HWND window = waitForWindow(title, listening);
    if (!window) {
        line("window: not found");
        return 3;
    }
    line("window: found");

    // Screen readers subscribe from a thread of the multithreaded apartment,
    // so that events need no message loop of the client's.
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    line("CoInitializeEx: 0x%08lx", static_cast<unsigned long>(result));

    Handler handler;
    // The client object of Windows 8 and later, whose interfaces go up to
    // IUIAutomation5 and beyond, as screen readers create it.
    IUIAutomation* client = nullptr;
    result = CoCreateInstance(CLSID_CUIAutomation8, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&client));
    line("CoCreateInstance(CUIAutomation8): 0x%08lx", static_cast<unsigned long>(result));
    IUIAutomationElement* element = nullptr;
    IUIAutomation5* client5 = nullptr;
    if (client) {
        result = client->ElementFromHandle(window, &element);
        line("ElementFromHandle: 0x%08lx", static_cast<unsigned long>(result));
        result = client->QueryInterface(IID_PPV_ARGS(&client5));
        line("QueryInterface(IUIAutomation5): 0x%08lx", static_cast<unsigned long>(result));
    }
    bool notifying = false;
    bool texting = false;
    if (element && client5) {
        result =
            client5->AddNotificationEventHandler(element, TreeScope_Subtree, nullptr, &handler);
        notifying = SUCCEEDED(result);
        line("AddNotificationEventHandler: 0x%08lx", static_cast<unsigned long>(result));
    }
    if (element && client) {
        result = client->AddAutomationEventHandler(UIA_Text_TextChangedEventId, element,
                                                   TreeScope_Subtree, nullptr, &handler);
        texting = SUCCEEDED(result);
        line("AddAutomationEventHandler(text changed): 0x%08lx",
             static_cast<unsigned long>(result));
    }

    HUIANODE node = nullptr;
    HUIAEVENT coreSubscription = nullptr;
    result = UiaNodeFromHandle(window, &node);
    line("UiaNodeFromHandle: 0x%08lx", static_cast<unsigned long>(result));
    if (node) {
        // Nothing cached: the events alone are wanted.
        UiaCondition everything{ConditionType_True};
        UiaCacheRequest nothing{};
        nothing.pViewCondition = &everything;
        nothing.Scope = TreeScope_Element;
        nothing.automationElementMode = AutomationElementMode_None;
        result = UiaAddEvent(node, UIA_NotificationEventId, coreEvent, TreeScope_Subtree, nullptr,
                             0, &nothing, &coreSubscription);
        line("UiaAddEvent(notification): 0x%08lx", static_cast<unsigned long>(result));
    }

    line("listening");
    Sleep(listening);

    if (coreSubscription)
        UiaRemoveEvent(coreSubscription);
    if (node)
        UiaNodeRelease(node);
    if (notifying)
        client5->RemoveNotificationEventHandler(element, &handler);
    if (texting)
        client->RemoveAutomationEventHandler(UIA_Text_TextChangedEventId, element, &handler);
    if (client5)
        client5->Release();
    if (element)
        element->Release();
    if (client)
        client->Release();
    line("heard: %d notifications, %d core notifications, %d text changes",
         handler.notifications.load(), coreNotifications.load(), handler.textChanges.load());
    CoUninitialize();
    return 0;
}

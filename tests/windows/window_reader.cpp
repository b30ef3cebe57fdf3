// The monkey's eyes on Windows (bench/monkey/monkey.py --platform wine): a UI
// Automation client of the tests' own that reads the program's window on
// request, as a screen reader would, and measures what the monkey cannot
// from the Unix side.
//
//   window_reader [TITLE]
//
// Waits up to a minute for a top-level window titled TITLE ("Regulation"),
// says "ready" (or "not found", exit 3) and then answers one line of JSON
// per command read from stdin, one a line:
//
//   tree      every visible top-level window (title, whether it is the
//             program's, its client area on the screen) and, for the
//             program's own, every element of its UI Automation tree: name,
//             control type and rectangle on the screen
//   windows   the same without the elements (no UI Automation call)
//   names I.. the names now of the main window's elements at these
//             indices of the last tree: a lamp's name ends in its state
//   caret     the text cursor's rectangle on the screen, or null: the
//             field being edited
//   ping      the ms a message sent to the window takes to come back
//             (SendMessageTimeout of WM_NULL): the program's event loop
//             answers it between whatever else it has to do
//   memory    the process's working set and its peak, KiB, as
//             GetProcessMemoryInfo gives them
//   minimise  the title bar's and the task bar's minimise and restore: the
//   restore   window's own WM_SYSCOMMAND, posted
//   show      ShowWindow's restore, for a window that the restore above
//             left minimised
//   close     the title bar's close (WM_CLOSE, posted)
//
// An unknown command is answered {"error": ...}. Ends at the end of its input.
#include "tests/windows/wait_for_window.h"

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <psapi.h>
#include <uiautomation.h>

#include <cstdio>
#include <cwchar>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A UTF-16 text as a JSON string.
std::string json(const wchar_t* text, std::size_t length) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), utf8.data(), size, nullptr, nullptr);
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(byte));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json(BSTR text) {
    return text ? json(text, SysStringLen(text)) : "null";
}

std::string rectangle(const RECT& box) {
    return "[" + std::to_string(box.left) + "," + std::to_string(box.top) + "," +
           std::to_string(box.right - box.left) + "," + std::to_string(box.bottom - box.top) + "]";
}

// Name, control type and place of an element. Wine 10's client answers
// these three alone: GetCurrentPropertyValue and the patterns (Value,
// RangeValue) and HasKeyboardFocus say E_NOTIMPL there, so the numbers are
// read from the screen instead (bench/monkey/monkey.py).
std::string element(IUIAutomationElement* node) {
    BSTR name = nullptr;
    CONTROLTYPEID type = 0;
    RECT box{};
    node->get_CurrentName(&name);
    node->get_CurrentControlType(&type);
    node->get_CurrentBoundingRectangle(&box);
    std::string out = "{\"name\":" + json(name) + ",\"type\":" + std::to_string(type) +
                      ",\"rect\":" + rectangle(box) + "}";
    SysFreeString(name);
    return out;
}

// The elements of the window's tree that the last "tree" read, kept for
// "names": reading them again is one call each, where a search of the whole
// tree takes Wine some 20 ms an element.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::vector<IUIAutomationElement*> kept;

std::string elements(IUIAutomation* client, HWND window, bool keep) {
    IUIAutomationElement* root = nullptr;
    IUIAutomationCondition* everything = nullptr;
    IUIAutomationElementArray* found = nullptr;
    std::string out = "[";
    if (SUCCEEDED(client->ElementFromHandle(window, &root)) && root &&
        SUCCEEDED(client->CreateTrueCondition(&everything)) &&
        SUCCEEDED(root->FindAll(TreeScope_Descendants, everything, &found)) && found) {
        int count = 0;
        found->get_Length(&count);
        for (int index = 0; index < count; ++index) {
            IUIAutomationElement* node = nullptr;
            if (SUCCEEDED(found->GetElement(index, &node)) && node) {
                out += (out.size() > 1 ? "," : "") + element(node);
                if (keep)
                    kept.push_back(node);
                else
                    node->Release();
            }
        }
    }
    if (found)
        found->Release();
    if (everything)
        everything->Release();
    if (root)
        root->Release();
    return out + "]";
}

struct TopLevel {
    HWND window;
    DWORD process;
};

// EnumWindows hands its list through an LPARAM, as Windows' callbacks do.
BOOL CALLBACK collect(HWND window, LPARAM list) {
    if (IsWindowVisible(window)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
        reinterpret_cast<std::vector<TopLevel>*>(list)->push_back({window, process});
    }
    return TRUE;
}

// Every visible top-level window; with the elements of the program's own
// when a client is given, those of the main window kept for "names".
std::string windows(IUIAutomation* client, DWORD program, HWND main) {
    std::vector<TopLevel> found;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    EnumWindows(collect, reinterpret_cast<LPARAM>(&found));
    if (client) {
        for (IUIAutomationElement* node : kept)
            node->Release();
        kept.clear();
    }
    std::string out = "{\"windows\":[";
    bool first = true;
    for (const TopLevel& top : found) {
        wchar_t title[256] = {};
        const int length = GetWindowTextW(top.window, title, 256);
        RECT box{};
        GetClientRect(top.window, &box);
        POINT origin{0, 0};
        ClientToScreen(top.window, &origin);
        OffsetRect(&box, origin.x, origin.y);
        out += std::string(first ? "" : ",") + "{\"title\":" + json(title, std::size_t(length)) +
               ",\"ours\":" + (top.process == program ? "true" : "false") +
               ",\"main\":" + (top.window == main ? "true" : "false") +
               ",\"minimised\":" + (IsIconic(top.window) ? "true" : "false") +
               ",\"client\":" + rectangle(box);
        if (client && top.process == program)
            out += ",\"elements\":" + elements(client, top.window, top.window == main);
        out += "}";
        first = false;
    }
    return out + "]}";
}

double milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// The names again of elements of the last tree, by their index there.
std::string names(std::istringstream& words) {
    std::string out = "{\"names\":[";
    std::size_t index = 0;
    bool first = true;
    while (words >> index) {
        BSTR name = nullptr;
        if (index < kept.size())
            kept[index]->get_CurrentName(&name);
        out += std::string(first ? "" : ",") + json(name);
        SysFreeString(name);
        first = false;
    }
    return out + "]}";
}

// Where the text cursor is: Qt gives the field being edited a system caret,
// for input methods, and takes it away when no field has the keyboard.
std::string caret(HWND window) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) || !thread.hwndCaret)
        return "{\"caret\":null}";
    RECT box = thread.rcCaret;
    POINT origin{0, 0};
    ClientToScreen(thread.hwndCaret, &origin);
    OffsetRect(&box, origin.x, origin.y);
    return "{\"caret\":" + rectangle(box) + "}";
}

std::string ping(HWND window) {
    LARGE_INTEGER start{};
    LARGE_INTEGER end{};
    DWORD_PTR result = 0;
    QueryPerformanceCounter(&start);
    // A minute: a stalled window is measured, not given up on.
    const LRESULT answered =
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    QueryPerformanceCounter(&end);
    char text[64];
    std::snprintf(text, sizeof text, R"({"ms":%.3f,"answered":%s})", milliseconds(start, end),
                  answered ? "true" : "false");
    return text;
}

std::string memory(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!process || !GetProcessMemoryInfo(process, &counters, sizeof counters))
        return R"({"error":"GetProcessMemoryInfo: )" + std::to_string(GetLastError()) + "\"}";
    return "{\"working_set_kib\":" + std::to_string(counters.WorkingSetSize / 1024) +
           ",\"peak_kib\":" + std::to_string(counters.PeakWorkingSetSize / 1024) + "}";
}

struct Session {
    HWND window;
    DWORD program;
    HANDLE process;
    IUIAutomation* client;
};

std::string answer(const Session& session, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "tree")
        return windows(session.client, session.program, session.window);
    if (command == "windows")
        return windows(nullptr, session.program, session.window);
    if (command == "names")
        return names(words);
    if (command == "caret")
        return caret(session.window);
    if (command == "ping")
        return ping(session.window);
    if (command == "memory")
        return memory(session.process);
    if (command == "minimise")
        PostMessageW(session.window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (command == "restore")
        PostMessageW(session.window, WM_SYSCOMMAND, SC_RESTORE, 0);
    else if (command == "show")
        ShowWindowAsync(session.window, SW_RESTORE);
    else if (command == "close")
        PostMessageW(session.window, WM_CLOSE, 0, 0);
    else
        return R"({"error":"no such command"})";
    return "{}";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 2) {
        std::fputs("usage: window_reader [TITLE]\n", stderr);
        return 2;
    }
    const wchar_t* title = argc == 2 ? argv[1] : L"Regulation";
    HWND window = waitForWindow(title, 60000);
    if (!window) {
        std::puts("not found");
        return 3;
    }
    DWORD program = 0;
    GetWindowThreadProcessId(window, &program);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program);

    // A screen reader's apartment: calls come back without a message loop
    // of the reader's own.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IUIAutomation* client = nullptr;
    const HRESULT created =
        CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&client));
    if (FAILED(created) || !client) {
        std::printf("no UI Automation: 0x%08lx\n", static_cast<unsigned long>(created));
        return 4;
    }
    std::puts("ready");
    std::fflush(stdout);

    const Session session{window, program, process, client};
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::puts(answer(session, line).c_str());
        std::fflush(stdout);
    }
    for (IUIAutomationElement* node : kept)
        node->Release();
    client->Release();
    CoUninitialize();
    if (process)
        CloseHandle(process);
    return 0;
}

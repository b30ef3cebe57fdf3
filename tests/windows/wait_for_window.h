// The tests' Windows tools find the program's window by its title, which
// appears some time after the program starts.
#pragma once

#include <windows.h>

// The top-level window titled `title`, looked for every 100 ms for up to
// `milliseconds`; nullptr if none came.
inline HWND waitForWindow(const wchar_t* title, DWORD milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    for (;;) {
        if (HWND window = FindWindowW(nullptr, title))
            return window;
        if (GetTickCount64() >= until)
            return nullptr;
        Sleep(100);
    }
}

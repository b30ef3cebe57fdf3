// The window's parts as assistive tools should see them where Qt's own
// accessible interfaces fall short: the window is a window, and the client
// area of a group box does not repeat the group's name.
#pragma once

class AccessibleFactory {
public:
    AccessibleFactory() = delete;

    // Installs the factory once per process; later calls do nothing.
    static void install();
};

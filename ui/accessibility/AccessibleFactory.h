// The window's parts as assistive tools should see them where Qt's own
// accessible interfaces fall short: the window is a window, a group's name is
// told once, not again for the area inside it, and the valve's movement is
// told by a notification.
#pragma once

class AccessibleFactory {
public:
    AccessibleFactory() = delete;

    // Installs the factory once per process; later calls do nothing.
    static void install();
};

#include "ui/Application.h"

#include <QIcon>
#include <QStyle>

#include <cstring>

bool Application::styleChosen(int argc, const char* const* argv) {
    if (!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Qt takes "--style" as "-style".
        if (std::strncmp(argument, "--", 2) == 0)
            ++argument;
        // "-style" last names no style, and Qt leaves it be.
        if (std::strncmp(argument, "-style=", 7) == 0 ||
            (std::strcmp(argument, "-style") == 0 && i + 1 < argc))
            return true;
    }
    return false;
}

Application::Application(int& argc, char** argv)
    : Application(argc, argv, styleChosen(argc, argv)) {}

Application::Application(int& argc, char** argv, bool styleGiven)
    : QApplication(argc, argv), styleGiven_(styleGiven) {
    setApplicationName(QStringLiteral("regulation"));
    // The installed desktop entry's name (cmake/Desktop.cmake): a desktop
    // finds the window's name and icon in it by this.
    setDesktopFileName(QStringLiteral(REGULATION_APP_ID));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/regulation-16.png"));
    icon.addFile(QStringLiteral(":/icons/regulation-32.png"));
    // At 200 %, icons drawn at 16 and 24 pixels need 32 and 48 device pixels.
    icon.addFile(QStringLiteral(":/icons/regulation-48.png"));
    setWindowIcon(icon);
#ifdef Q_OS_WIN
    // The inputs are 50 pixels wide, as the window lays them out. Qt's
    // Windows 11 style, its pick on Windows 11, sets a spin box's buttons
    // side by side and widens every spin box it polishes to make room for
    // them, over its neighbours in this layout: there the window keeps Qt's
    // other native style, Windows Vista's, as on Windows 10, unless the user
    // asked for a style (-style, QT_STYLE_OVERRIDE).
    if (!styleGiven_ && style()->name() == QStringLiteral("windows11"))
        setStyle(QStringLiteral("windowsvista"));
#endif
}

#include "ui/Application.h"

#include <QIcon>
#include <QStringList>
#include <QStyle>

#include <algorithm>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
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
    const QStringList given = arguments();
    const bool styleAsked = qEnvironmentVariableIsSet("QT_STYLE_OVERRIDE") ||
                            std::any_of(given.begin(), given.end(), [](const QString& argument) {
                                return argument.startsWith(u"-style");
                            });
    if (!styleAsked && style()->name() == QStringLiteral("windows11"))
        setStyle(QStringLiteral("windowsvista"));
#endif
}

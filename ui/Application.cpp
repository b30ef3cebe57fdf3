#include "ui/Application.h"

#include <QIcon>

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
}

#include "ui/Application.h"

#include <QIcon>
#include <QMessageBox>

#include <exception>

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

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& fault) {
        reportFault(QString::fromUtf8(fault.what()));
    }
    return false;
}

void Application::reportFault(const QString& message) {
    // Modeless: no nested event loop, so the other timer goes on and a
    // report never waits inside another one.
    auto* box = new QMessageBox(QMessageBox::Critical, applicationName(), message, QMessageBox::Ok,
                                activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

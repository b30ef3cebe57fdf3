// The application object. Its notify() is the application-wide exception
// report: a fault raised in a handler is shown to the user and never crosses
// Qt's event loop.
#pragma once

#include <QApplication>

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void reportFault(const QString& message);
};

// The application object: the program's name, its desktop entry and its icon.
#pragma once

#include <QApplication>

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
};

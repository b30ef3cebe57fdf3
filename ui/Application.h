// The application object: the program's name, its desktop entry and its icon.
#pragma once

#include <QApplication>

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Whether the user chose a style, on the command line (-style NAME,
    // -style=NAME, or either with two dashes) or in QT_STYLE_OVERRIDE, as
    // QApplication reads them. Read from argv before QApplication takes the
    // option out of it: arguments() no longer has it.
    static bool styleChosen(int argc, const char* const* argv);
    bool styleGiven() const { return styleGiven_; }

private:
    Application(int& argc, char** argv, bool styleGiven);

    bool styleGiven_;
};

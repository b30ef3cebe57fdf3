// The least a Qt Widgets program does to show a window: the yardstick for
// the regulation program's start-up time and memory. Built a second time
// with BARE_WITH_LABEL, it shows one line of text as well: the least a window
// pays for drawing text at all (font configuration, font files, glyphs).
#include "first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(295, 292); // the regulation window's stored size
#ifdef BARE_WITH_LABEL
    QLabel label(QStringLiteral("0%"), &window);
#endif
    FirstPaint firstPaint(window);
    window.show();
    return QApplication::exec();
}

// The least a Qt Widgets program does to show a window: the yardstick for
// the regulation program's start-up time and memory.
#include "first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(295, 292); // the regulation window's stored size
    FirstPaint firstPaint(window);
    window.show();
    return application.exec();
}

// The regulation program's start-up as ui/main.cpp does it, with the
// first-paint hook on its window.
#include "first_paint.h"
#include "ui/Application.h"
#include "ui/URegul.h"

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    TFRegulacija FRegulacija;
    FirstPaint firstPaint(FRegulacija);
    FRegulacija.show();
    return Application::exec();
}

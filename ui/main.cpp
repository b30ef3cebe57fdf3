// The application's entry: the application object, the window, the event loop.
// Qt 6 scales every window to the screen's resolution by itself.
#include "ui/Application.h"
#include "ui/URegul.h"

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    TFRegulacija FRegulacija;
    FRegulacija.show();
    return Application::exec();
}

// tavrix-field-setup: sets up an analog position sensor over a serial line.
#include <QApplication>

#include <string>

#include "bitmaps.h"
#include "field_setup_app.h"
#include "main_frame.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(fieldsetup::programIcon());
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    int exitCode = 0;
    fieldsetup::FieldSetupApp app;
    if (app.InitInstance(commandLine) != 0 && app.mainFrame() != nullptr) exitCode = QApplication::exec();
    app.ExitInstance();
    return exitCode;
}

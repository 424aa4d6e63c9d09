// tavrix-field-setup: sets up an analog position sensor over a serial line.
#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#include "bitmaps.h"
#include "field_setup_app.h"
#include "main_frame.h"
#include "platform/display_check.h"
#include "start_request.h"
#include "uikit/application_end.h"

namespace {

int runProgram(int argc, char** argv, const std::vector<std::string>& args) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(fieldsetup::programIcon());
    std::string commandLine;
    for (std::size_t i = 0; i < args.size(); ++i) commandLine += (i > 0 ? " " : "") + args[i];

    int exitCode = 0;
    fieldsetup::FieldSetupApp app;
    if (app.InitInstance(commandLine) != 0 && app.mainFrame() != nullptr) exitCode = QApplication::exec();
    app.ExitInstance();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version are answered, and a missing display reported, before
    // the toolkit starts: it would only fail for want of a display.
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (fieldsetup::startRequest(args)) {
        case fieldsetup::StartRequest::Help:
            std::cout << fieldsetup::helpText();
            return 0;
        case fieldsetup::StartRequest::Version:
            std::cout << fieldsetup::versionText();
            return 0;
        case fieldsetup::StartRequest::Run:
            break;
    }
    if (const auto display = platform::checkDisplay(platform::displaySettingsFromEnvironment()); !display.usable) {
        std::cerr << fieldsetup::noDisplayLine(display.reason);
        return fieldsetup::kExitNoDisplay;
    }
    const int exitCode = runProgram(argc, argv, args);
    uikit::awaitPaintThreadsEnded();
    return exitCode;
}

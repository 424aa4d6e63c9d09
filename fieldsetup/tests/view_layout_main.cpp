// The main of the layout tests: the Qt application on an offscreen screen
// of the size and scale factor given, since both are fixed once the
// application exists.
//   fieldsetup_layout_tests --screen=1024x600 --scale=2 [gtest options]
// --screen is in the screen's own pixels; with --scale=2 the windows see a
// screen of half that size in device-independent pixels, as on a desktop
// set to 200 %. Without --screen the platform's own screen is used.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include "uikit/testing/gui_test_run.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    std::string screen, scale = "1";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--screen=")) screen = argument.substr(9);
        else if (argument.starts_with("--scale=")) scale = argument.substr(8);
        else {
            std::fprintf(stderr, "fieldsetup_layout_tests: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (!screen.empty()) {
        int width = 0, height = 0;
        if (std::sscanf(screen.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
            std::fprintf(stderr, "fieldsetup_layout_tests: --screen takes WIDTHxHEIGHT, not '%s'\n", screen.c_str());
            return 2;
        }
        const std::string config = folder.filePath("screen.json").toStdString();
        std::ofstream(config) << "{\"screens\": [{\"name\": \"layout\", \"x\": 0, \"y\": 0, \"width\": " << width
                              << ", \"height\": " << height << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96}]}\n";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_SCALE_FACTOR", scale.c_str());
    return uikit::testing::runGuiTests(argc, argv);
}

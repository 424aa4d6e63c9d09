// The main of the window tests: the Qt application on the offscreen platform,
// and a profile folder of its own so that no test touches the user's.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "uikit/testing/gui_test_run.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir profiles;
    if (profiles.isValid()) qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    return uikit::testing::runGuiTests(argc, argv);
}

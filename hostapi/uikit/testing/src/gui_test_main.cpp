// The main of the window tests: the Qt application on the offscreen platform,
// and a profile folder of its own so that no test touches the user's.
// After the tests it waits for the painting threads Qt started to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "uikit/application_end.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir profiles;
    if (profiles.isValid()) qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    uikit::awaitPaintThreadsEnded();
    return result;
}

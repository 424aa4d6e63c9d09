/*
 * Runs every test inside a QApplication that closing the last window does not quit, destroys the
 * application, then waits for the paint threads to end.
 */
#include "uikit/testing/gui_test_run.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "uikit/application_end.h"

namespace uikit::testing {

int runGuiTests(int argc, char** argv) {
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    uikit::awaitPaintThreadsEnded();
    return result;
}

}  // namespace uikit::testing

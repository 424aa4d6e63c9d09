// The progress window: texts by string id, a bar that fills step by step and
// stops at full scale, a cancel flag raised by the button, and no modal loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "test_strings.h"
#include "uikit/progress_bar_dialog.h"
#include "uikit/progress_window.h"

namespace uikit {
namespace {
using uikit::testing::TestStringTable;

TEST(ProgressBarDialog, ShowsItsTextsByIdWithoutBlockingItsOwner) {
    TestStringTable strings({{9101, "Transfer Progress"}, {9102, "Stop"}});
    QWidget owner;
    ProgressBarDialog dialog(&owner);  // returns: the constructor runs no modal loop
    dialog.setMessage("Copying...");
    dialog.setDialogTitleText(9101);
    dialog.setCancelButtonText(9102);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), "Transfer Progress");
    EXPECT_EQ(dialog.cancelButton()->text(), "Stop");
    EXPECT_EQ(dialog.message(), "Copying...");
}

TEST(ProgressBarDialog, StepsFillTheBarUpToFullScaleAndNoFurther) {
    const struct {
        int fullScale;
        int steps;
        int expected;
    } cases[] = {{27, 0, 0}, {27, 1, 1}, {27, 26, 26}, {27, 27, 27}, {27, 40, 27}, {3, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fullScale << " " << c.steps);
        ProgressBarDialog dialog(nullptr);
        dialog.step();  // a step before the scale is set is forgotten by setFullScale
        dialog.setFullScale(c.fullScale);
        for (int i = 0; i < c.steps; ++i) dialog.step();
        EXPECT_EQ(dialog.fullScale(), c.fullScale);
        EXPECT_EQ(dialog.position(), c.expected);
    }
}

TEST(ProgressBarDialog, CancelFlagRisesWhenTheUserCancelsAndStays) {
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape key" : "cancel button");
        ProgressBarDialog dialog(nullptr);
        dialog.setFullScale(10);
        dialog.step();
        EXPECT_EQ(dialog.getCancelFlag(), 0);
        if (byEscape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.getCancelFlag(), 1);
        EXPECT_TRUE(dialog.isVisible()) << "the owner's loop closes it when the transfer has stopped";
        dialog.step();
        EXPECT_EQ(dialog.getCancelFlag(), 1);
        EXPECT_EQ(dialog.position(), 2);
    }
}

}  // namespace
}  // namespace uikit

namespace uikit {
namespace {

// An owner that names nothing still gets a button that says what it does,
// and the host hears every message any progress window shows.
TEST(ProgressWindow, NamesItsCancelButtonAndReportsItsMessagesToTheObserver) {
    std::vector<std::string> seen;
    ProgressWindow::setMessageObserver([&seen](const std::string& text) { seen.push_back(text); });
    {
        ProgressWindow first(nullptr);
        ASSERT_NE(first.window(), nullptr);
        EXPECT_EQ(first.window()->cancelButton()->text(), "Cancel");
        first.setMessage("Saving...");
        ProgressWindow second(nullptr);
        second.setMessage("Loading...");
    }
    ProgressWindow::setMessageObserver(nullptr);
    ProgressWindow after(nullptr);
    after.setMessage("unobserved");
    EXPECT_EQ(seen, (std::vector<std::string>{"Saving...", "Loading..."}));
}

// A transfer on a thread of its own moves a bar that lives on the window's
// thread and hears the user's cancel without waiting for the window.
TEST(ProgressWindow, AnotherThreadOpensMovesAndHearsTheCancelOfAWindowOnThisThread) {
    QWidget owner;
    std::unique_ptr<ProgressWindow> progress;
    std::atomic<bool> opened{false};
    std::atomic<bool> sawCancel{false};
    std::thread transfer([&] {
        progress = std::make_unique<ProgressWindow>(&owner);
        progress->setFullScale(4);
        progress->step();
        progress->step();
        progress->setMessage("Saving...");
        opened = true;
        while (!progress->cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
    });
    // The window opens on this thread while the other one waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.load(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->window() != nullptr && progress->window()->position() == 2; }, 5000));
    ProgressBarDialog* window = progress->window();
    EXPECT_EQ(window->thread(), owner.thread());
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_EQ(window->fullScale(), 4);
    EXPECT_EQ(window->message(), "Saving...");
    window->cancelButton()->click();
    transfer.join();
    EXPECT_TRUE(sawCancel.load());
    // Set aside for the next transfer over the same owner, not cancelled.
    QPointer<ProgressBarDialog> spare = window;
    progress.reset();
    ASSERT_FALSE(spare.isNull());
    EXPECT_FALSE(spare->isVisible());
    ProgressWindow next(&owner);
    EXPECT_EQ(next.window(), spare.data());
    EXPECT_FALSE(next.cancelled());
    EXPECT_EQ(spare->getCancelFlag(), 0);
    EXPECT_EQ(spare->position(), 0);
}

}  // namespace
}  // namespace uikit

// The progress window: texts by string id, a bar that fills step by step and
// stops at full scale, a cancel flag raised by the button, and no modal loop.
#include <gtest/gtest.h>

#include <QTest>

#include "test_strings.h"
#include "uikit/progress_bar_dialog.h"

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
TEST(ProgressBarDialog, NamesItsCancelButtonAndReportsItsMessagesToTheObserver) {
    std::vector<std::string> seen;
    ProgressBarDialog::setMessageObserver([&seen](const std::string& text) { seen.push_back(text); });
    {
        ProgressBarDialog first(nullptr);
        EXPECT_EQ(first.cancelButton()->text(), "Cancel");
        first.setMessage("Saving...");
        ProgressBarDialog second(nullptr);
        second.setMessage("Loading...");
    }
    ProgressBarDialog::setMessageObserver(nullptr);
    ProgressBarDialog after(nullptr);
    after.setMessage("unobserved");
    EXPECT_EQ(seen, (std::vector<std::string>{"Saving...", "Loading..."}));
}

}  // namespace
}  // namespace uikit

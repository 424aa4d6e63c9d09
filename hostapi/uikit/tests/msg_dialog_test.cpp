// The status window: modeless, shows the last text set, and goes away by
// itself once asked to close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <string>
#include <vector>

#include "uikit/msg_dialog.h"
#include "uikit/string_resources.h"

namespace uikit {
namespace {

TEST(MsgDialog, ShowsTheLastTextSetAndDeletesItselfAfterAPostedClose) {
    QWidget parent;
    setAppDisplayName("Final test");
    QPointer<MsgDialog> dialog = new MsgDialog(&parent);
    setAppDisplayName("");
    EXPECT_EQ(dialog->windowTitle(), "Final test") << "captioned with the method that runs";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    dialog->setMessage("");
    dialog->setMessage("Turning off power");
    dialog->setMessage("Waiting for 3.0 sec");
    EXPECT_EQ(dialog->message(), "Waiting for 3.0 sec");
    const auto labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Waiting for 3.0 sec");

    dialog->postClose();
    EXPECT_FALSE(dialog.isNull());  // nothing happens before the event loop runs
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(MsgDialog, TheObserverSeesEveryMessageOfEveryStatusWindowUntilRemoved) {
    std::vector<std::string> seen;
    MsgDialog::setMessageObserver([&](const std::string& text) { seen.push_back(text); });
    MsgDialog first, second;
    first.setMessage("Turning off power");
    second.setMessage("");
    first.setMessage("Waiting for 3.0 sec");
    MsgDialog::setMessageObserver(nullptr);
    first.setMessage("after removal");
    EXPECT_EQ(seen, (std::vector<std::string>{"Turning off power", "", "Waiting for 3.0 sec"}));
}

}  // namespace
}  // namespace uikit

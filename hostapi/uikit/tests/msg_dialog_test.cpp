// The status window: modeless, shows the last text set, and goes away by
// itself once asked to close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include "uikit/msg_dialog.h"

namespace uikit {
namespace {

TEST(MsgDialog, ShowsTheLastTextSetAndDeletesItselfAfterAPostedClose) {
    QWidget parent;
    QPointer<MsgDialog> dialog = new MsgDialog(&parent);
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

}  // namespace
}  // namespace uikit

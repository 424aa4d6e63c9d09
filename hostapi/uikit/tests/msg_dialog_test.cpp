// The status window: modeless, shows the last text set, and goes away by
// itself once asked to close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <string>
#include <vector>

#include "uikit/msg_dialog.h"
#include "uikit/status_window.h"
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

TEST(StatusWindow, TheObserverSeesEveryMessageOfEveryStatusWindowUntilRemoved) {
    std::vector<std::string> seen;
    StatusWindow::setMessageObserver([&](const std::string& text) { seen.push_back(text); });
    StatusWindow first(nullptr), second(nullptr);
    first.setMessage("Turning off power");
    second.setMessage("");
    first.setMessage("Waiting for 3.0 sec");
    StatusWindow::setMessageObserver(nullptr);
    first.setMessage("after removal");
    EXPECT_EQ(seen, (std::vector<std::string>{"Turning off power", "", "Waiting for 3.0 sec"}));
    EXPECT_EQ(first.message(), "after removal");
}

// A segment on the host's engine thread opens its status window over the
// host's window, sets its texts in order and lets it go; the window lives
// and closes on the window's thread.
TEST(StatusWindow, ASegmentOnAnotherThreadOpensUpdatesAndClosesAWindowOnThisThread) {
    QWidget host;
    std::atomic<bool> texted{false};
    QPointer<MsgDialog> window;
    std::unique_ptr<StatusWindow> status;
    std::thread segment([&] {
        status = std::make_unique<StatusWindow>(&host);
        for (const char* text : {"Turning off power", "Waiting for 3.0 sec"}) status->setMessage(text);
        texted = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return texted.load(); }, 5000));
    segment.join();
    window = dynamic_cast<MsgDialog*>(status->window());
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->parentWidget(), &host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->message() == "Waiting for 3.0 sec"; }, 5000));

    // The user's close only hides it: the segment's pointer stays good.
    window->close();
    EXPECT_FALSE(window.isNull());
    std::thread ending([&] { status.reset(); });
    ending.join();
    // Set aside hidden for the next segment over the same window: opening a
    // new top-level window would hold this thread far longer.
    QCoreApplication::sendPostedEvents();  // the handle's end, handed to this thread
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    StatusWindow next(&host);
    EXPECT_EQ(next.window(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->message(), "") << "shown again empty";
}

}  // namespace
}  // namespace uikit

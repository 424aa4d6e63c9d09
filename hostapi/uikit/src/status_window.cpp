#include "uikit/status_window.h"

#include <QPointer>

#include <mutex>

#include "uikit/message_event.h"
#include "uikit/msg_dialog.h"
#include "spare_windows.h"

namespace uikit {
namespace {

std::mutex observerMutex;
std::function<void(const std::string&)> messageObserver;  // guarded by observerMutex

}  // namespace

// What the handle and the functions it hands over share: the window (read
// and written on the user-interface thread only) and the last message.
struct StatusWindow::Shared {
    QPointer<MsgDialog> window;
    mutable std::mutex messageMutex;
    std::string message;  // guarded by messageMutex
};

StatusWindow::StatusWindow(QWidget* parent) : shared_(std::make_shared<Shared>()) {
    runOnWindowThread([this, parent] {
        window_ = SpareWindows<MsgDialog>::open(parent);
        shared_->window = window_;
    });
}

StatusWindow::~StatusWindow() {
    postToWindowThread([shared = shared_] {
        if (shared->window) SpareWindows<MsgDialog>::setAside(shared->window, [](MsgDialog& window) { window.postClose(); });
    });
}

void StatusWindow::setMessage(const std::string& text) {
    {
        std::lock_guard lock(shared_->messageMutex);
        shared_->message = text;
    }
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(observerMutex);
        observer = messageObserver;
    }
    if (observer) observer(text);
    const auto show = [shared = shared_, text] {
        if (shared->window) shared->window->setMessage(text);
    };
    // On the window's own thread the text shows at once, as a test expects.
    if (onWindowThread())
        show();
    else
        postToWindowThread(show);
}

std::string StatusWindow::message() const {
    std::lock_guard lock(shared_->messageMutex);
    return shared_->message;
}

QWidget* StatusWindow::window() const { return window_; }

void StatusWindow::setMessageObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(observerMutex);
    messageObserver = std::move(observer);
}

}  // namespace uikit

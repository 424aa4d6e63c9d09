/*
 * A handle, usable from any thread, to a ProgressBarDialog that lives on the window thread. The
 * constructor takes a spare dialog over the owner, or a new one, and routes its Cancel into a
 * Shared state that the handle and every closure it posts hold together, so a closure that runs
 * after the handle is gone still reaches live state and a possibly null window. Changes run at
 * once on the window thread and are posted from any other thread. A process-wide message observer
 * sees each message before the dialog does.
 */
#include "uikit/progress_window.h"

#include <QPointer>

#include <mutex>

#include "uikit/message_event.h"
#include "uikit/progress_bar_dialog.h"
#include "spare_windows.h"

namespace uikit {
namespace {

// Process-wide and shared by every ProgressWindow, unlike the per-window cancel observer kept in
// Shared.
std::mutex observerMutex;
std::function<void(const std::string&)> messageObserver;  // guarded by observerMutex

}  // namespace

struct ProgressWindow::Shared {
    // QPointer reads null once the dialog is deleted, which every closure checks before touching
    // it.
    QPointer<ProgressBarDialog> window;  // user-interface thread only
    std::atomic<bool> cancelled{false};
    std::mutex observerMutex;
    std::function<void()> cancelObserver;  // guarded by observerMutex
};

ProgressWindow::ProgressWindow(QWidget* owner) : shared_(std::make_shared<Shared>()) {
    runOnWindowThread([this, owner] {
        auto* window = SpareWindows<ProgressBarDialog>::open(owner);
        shared_->window = window;
        // Captures the shared state rather than this, so a cancel after the handle is destroyed
        // touches no freed memory; the flag is set before the observer runs, so an observer that
        // reads cancelled() sees true.
        window->setCancelObserver([shared = shared_] {
            shared->cancelled = true;
            std::lock_guard lock(shared->observerMutex);
            if (shared->cancelObserver) shared->cancelObserver();
        });
    });
}

ProgressWindow::~ProgressWindow() {
    const auto close = [shared = shared_] {
        if (shared->window) {
            // Detached first, so a dialog that a later owner reuses no longer reports its Cancel
            // into this handle's state.
            shared->window->setCancelObserver(nullptr);
            SpareWindows<ProgressBarDialog>::setAside(shared->window,
                                                      [](ProgressBarDialog& window) { window.deleteLater(); });
        }
    };
    if (onWindowThread())
        close();
    else
        postToWindowThread(close);
}

void ProgressWindow::change(std::function<void(ProgressBarDialog&)> change) {
    // The closure owns its copies of the shared state and of the change, since it may run later on
    // another thread.
    auto apply = [shared = shared_, change = std::move(change)] {
        if (shared->window) change(*shared->window);
    };
    if (onWindowThread())
        apply();
    else
        postToWindowThread(std::move(apply));
}

void ProgressWindow::setMessage(const std::string& text) {
    std::function<void(const std::string&)> observer;
    {
        // The observer is copied under the lock and called outside it, so the observer itself can
        // call setMessageObserver without blocking on observerMutex.
        std::lock_guard lock(observerMutex);
        observer = messageObserver;
    }
    if (observer) observer(text);
    change([text](ProgressBarDialog& window) { window.setMessage(text); });
}

void ProgressWindow::setFullScale(int steps) {
    change([steps](ProgressBarDialog& window) { window.setFullScale(steps); });
}

void ProgressWindow::step() {
    change([](ProgressBarDialog& window) { window.step(); });
}

bool ProgressWindow::cancelled() const { return shared_->cancelled.load(); }

void ProgressWindow::setCancelObserver(std::function<void()> observer) {
    std::lock_guard lock(shared_->observerMutex);
    shared_->cancelObserver = std::move(observer);
}

ProgressBarDialog* ProgressWindow::window() const { return shared_->window.data(); }

void ProgressWindow::setMessageObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(observerMutex);
    messageObserver = std::move(observer);
}

}  // namespace uikit

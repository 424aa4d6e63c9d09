#pragma once
// The progress window of a long transfer run by code on any thread (a test
// segment's backup on the host's engine thread): the window itself (a
// ProgressBarDialog) lives on the user-interface thread and this handle
// hands every change to it there; the user's cancel comes back as a flag
// the owner reads without waiting for the window.
//
// The observer (the host following its progress windows) is told of every
// message on the thread that sets it, at once, in the order set.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace uikit {

class ProgressBarDialog;

class ProgressWindow {
public:
    // Opens the window over `owner` on the user-interface thread and returns
    // once it is open.
    explicit ProgressWindow(QWidget* owner);
    // Closes the window (later, from the event loop).
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void setMessage(const std::string& text);
    void setFullScale(int steps);
    void step();
    // True once the user pressed Cancel or closed the window.
    bool cancelled() const;
    // Called on the user-interface thread when the user cancels; empty to
    // remove (once this returns, it is not called any more).
    void setCancelObserver(std::function<void()> observer);
    // The window, for tests on the user-interface thread; null once gone.
    ProgressBarDialog* window() const;

    // Empty to remove. Thread-safe.
    static void setMessageObserver(std::function<void(const std::string&)> observer);

private:
    struct Shared;
    // Runs `change` on the window, on its thread: at once there, else later.
    void change(std::function<void(ProgressBarDialog&)> change);

    std::shared_ptr<Shared> shared_;
};

}  // namespace uikit

#pragma once
// The status window of a running test segment, for code on any thread: the
// window itself (a MsgDialog) lives on the user-interface thread, and this
// handle hands every change to it there. The host runs a method on a thread
// of its own, so a segment opens, updates and closes its status window
// through this handle and never waits for the window.
//
//   uikit::StatusWindow status(parent);   // open over `parent` (null: on its own)
//   status.setMessage("Turning off power");
//   // closes when the handle goes
//
// The observer (the host following its status windows) is told of every
// message on the thread that sets it, at once, in the order set.
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace uikit {

class MsgDialog;

class StatusWindow {
public:
    // Opens the window on the user-interface thread and returns once it is
    // open. `parent` is only handed on, never touched on this thread.
    explicit StatusWindow(QWidget* parent);
    // Closes the window (later, from the event loop).
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    void setMessage(const std::string& text);
    // The last message set.
    std::string message() const;
    // The window, as the owner of a question about it (a message box that
    // stays clear of it): valid until the handle goes; touch it only on the
    // user-interface thread.
    QWidget* window() const;

    // Empty to remove. Thread-safe.
    static void setMessageObserver(std::function<void(const std::string&)> observer);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    MsgDialog* window_ = nullptr;
};

}  // namespace uikit

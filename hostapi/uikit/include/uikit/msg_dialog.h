#pragma once
// A small modeless window that shows the last message set: the status
// window of a running test segment, captioned with the application's display
// name (the method that runs). It shows itself on construction and
// deletes itself when it is closed, so whoever made it may forget it once it
// asked it to close. User-interface thread only.
#include <QDialog>
#include <QLabel>

#include <functional>
#include <string>

namespace uikit {

class MsgDialog : public QDialog {
public:
    explicit MsgDialog(QWidget* parent = nullptr);

    void setMessage(const std::string& text);
    std::string message() const;
    // Closes the window from the event loop, later (the window-close
    // message): the caller may forget the window at once.
    void postClose();

    // The host follows what its status windows show: the observer is called
    // with every message set on any MsgDialog, on the thread that sets it.
    // Empty to remove. Thread-safe.
    static void setMessageObserver(std::function<void(const std::string&)> observer);

private:
    QLabel* message_;
};

}  // namespace uikit

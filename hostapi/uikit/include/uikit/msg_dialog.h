#pragma once
// A small modeless window that shows the last message set: the status
// window of a running test segment, captioned with the application's display
// name (the method that runs). It shows itself on construction and deletes
// itself once its owner asks it to close, so whoever made it may forget it
// then; the user's close only hides it, so that the owner's pointer stays
// good. User-interface thread only; code on other threads uses it through
// StatusWindow (status_window.h).
#include <QDialog>
#include <QLabel>

#include <string>

namespace uikit {

class MsgDialog : public QDialog {
public:
    explicit MsgDialog(QWidget* parent = nullptr);

    void setMessage(const std::string& text);
    // Shows a window that was set aside hidden again, empty, with the
    // caption of the method that runs now.
    void reopen();
    std::string message() const;
    // Closes the window from the event loop, later (the window-close
    // message): the caller may forget the window at once.
    void postClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape hides it as the user's close does.
    void reject() override { hide(); }

private:
    QLabel* message_;
    bool ownerCloses_ = false;
};

}  // namespace uikit

#pragma once
// A small modeless window that shows the progress of a long transfer (a
// backup, a restore, a firmware burn): a message, a bar and a cancel button.
// It shows itself on construction and closes on destruction. It never runs a
// modal loop: the owner's loop keeps the user-interface thread going and polls
// getCancelFlag(). User-interface thread only; code on other threads uses it
// through ProgressWindow (progress_window.h).
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <string>

namespace uikit {

class ProgressBarDialog : public QDialog {
public:
    explicit ProgressBarDialog(QWidget* owner);
    ~ProgressBarDialog() override;

    void setMessage(const std::string& text);
    // Shows a window that was set aside hidden again: no message, an empty
    // bar, not cancelled.
    void reopen();
    void setDialogTitleText(int stringId);
    void setCancelButtonText(int stringId);
    // Steps that fill the bar; the bar starts empty.
    void setFullScale(int steps);
    // Advances the bar by one step; a full bar stays full.
    void step();
    // 1 once the user pressed the cancel button, else 0.
    int getCancelFlag() const { return cancelFlag_; }

    // Called on this window's thread when the user cancels (for a
    // ProgressWindow that tells its owner on another thread).
    void setCancelObserver(std::function<void()> observer) { cancelObserver_ = std::move(observer); }

    // Watched by tests.
    int position() const { return bar_->value(); }
    int fullScale() const { return bar_->maximum(); }
    QString message() const { return message_->text(); }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    // Closing the window with its title bar button counts as a cancel.
    void reject() override;

private:
    QLabel* message_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    int cancelFlag_ = 0;  // user-interface thread only
    std::function<void()> cancelObserver_;

    void cancel();
};

}  // namespace uikit

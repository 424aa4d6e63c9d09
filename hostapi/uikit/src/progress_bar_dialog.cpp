/*
 * A non-modal dialog with a message, a progress bar and a Cancel button, shown as soon as it is
 * built. setFullScale sets the bar's range and returns it to zero, step advances it by one up to
 * the maximum, and reopen clears the cancel flag, the message and the bar before showing the
 * dialog again. The button and reject both end in cancel, which sets the flag and then calls the
 * cancel observer if one is set.
 */
#include "uikit/progress_bar_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "uikit/string_resources.h"

namespace uikit {

ProgressBarDialog::ProgressBarDialog(QWidget* owner)
    : QDialog(owner),
      message_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(this)) {
    setModal(false);
    message_->setWordWrap(true);
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // Owners that name the button themselves call setCancelButtonText.
    cancel_->setText(QStringLiteral("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    show();
}

ProgressBarDialog::~ProgressBarDialog() { hide(); }

void ProgressBarDialog::reopen() {
    cancelFlag_ = 0;
    message_->clear();
    setFullScale(1);
    show();
}

void ProgressBarDialog::setMessage(const std::string& text) {
    message_->setText(QString::fromStdString(text));
}

void ProgressBarDialog::setDialogTitleText(int stringId) { setWindowTitle(loadQString(stringId)); }

void ProgressBarDialog::setCancelButtonText(int stringId) { cancel_->setText(loadQString(stringId)); }

void ProgressBarDialog::setFullScale(int steps) {
    // Zero or negative steps become 1, because QProgressBar shows a busy indicator for a 0-to-0
    // range; for example setFullScale(0) gives the range 0..1 with the value 0.
    bar_->setRange(0, steps > 0 ? steps : 1);
    bar_->setValue(0);
}

void ProgressBarDialog::step() {
    // Stops at the maximum: with a full scale of 3, a fourth call leaves the bar at 3.
    if (bar_->value() < bar_->maximum()) bar_->setValue(bar_->value() + 1);
}

// Overrides QDialog::reject without calling it, so Escape or the window's close only cancel and
// leave the dialog shown.
void ProgressBarDialog::reject() { cancel(); }

void ProgressBarDialog::cancel() {
    cancelFlag_ = 1;
    if (cancelObserver_) cancelObserver_();
}

}  // namespace uikit

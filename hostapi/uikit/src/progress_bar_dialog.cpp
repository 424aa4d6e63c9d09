#include "uikit/progress_bar_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <mutex>

#include "uikit/string_resources.h"

namespace uikit {
namespace {

std::mutex observerMutex;
std::function<void(const std::string&)> messageObserver;  // guarded by observerMutex

}  // namespace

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
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelFlag_ = 1; });
    show();
}

ProgressBarDialog::~ProgressBarDialog() { hide(); }

void ProgressBarDialog::setMessage(const std::string& text) {
    message_->setText(QString::fromStdString(text));
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(observerMutex);
        observer = messageObserver;
    }
    if (observer) observer(text);
}

void ProgressBarDialog::setMessageObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(observerMutex);
    messageObserver = std::move(observer);
}

void ProgressBarDialog::setDialogTitleText(int stringId) { setWindowTitle(loadQString(stringId)); }

void ProgressBarDialog::setCancelButtonText(int stringId) { cancel_->setText(loadQString(stringId)); }

void ProgressBarDialog::setFullScale(int steps) {
    bar_->setRange(0, steps > 0 ? steps : 1);
    bar_->setValue(0);
}

void ProgressBarDialog::step() {
    if (bar_->value() < bar_->maximum()) bar_->setValue(bar_->value() + 1);
}

void ProgressBarDialog::reject() { cancelFlag_ = 1; }

}  // namespace uikit

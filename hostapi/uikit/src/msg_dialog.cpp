#include "uikit/msg_dialog.h"

#include <QMetaObject>
#include <QVBoxLayout>

#include <mutex>

#include "uikit/string_resources.h"

namespace uikit {
namespace {

std::mutex observerMutex;
std::function<void(const std::string&)> messageObserver;  // guarded by observerMutex

}  // namespace

MsgDialog::MsgDialog(QWidget* parent) : QDialog(parent), message_(new QLabel(this)) {
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // The caption names what the window belongs to (the method that runs).
    if (const std::string caption = appDisplayName(); !caption.empty()) setWindowTitle(QString::fromStdString(caption));
    message_->setWordWrap(true);
    message_->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    show();
}

void MsgDialog::setMessage(const std::string& text) {
    message_->setText(QString::fromStdString(text));
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(observerMutex);
        observer = messageObserver;
    }
    if (observer) observer(text);
}

void MsgDialog::setMessageObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(observerMutex);
    messageObserver = std::move(observer);
}

std::string MsgDialog::message() const { return message_->text().toStdString(); }

void MsgDialog::postClose() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace uikit

/*
 * A non-modal message window that deletes itself once it really closes. reopen sets the caption
 * from the application display name (when one is set), clears the text and shows the window, and
 * the constructor ends by calling it. A close from the user only hides the window, so it can be
 * shown again. postClose marks the close as the owner's on a later event-loop pass, and only then
 * does the close go through and WA_DeleteOnClose delete the window.
 */
#include "uikit/msg_dialog.h"

#include <QMetaObject>
#include <QVBoxLayout>

#include <QCloseEvent>

#include "uikit/string_resources.h"

namespace uikit {

MsgDialog::MsgDialog(QWidget* parent) : QDialog(parent), message_(new QLabel(this)) {
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    message_->setWordWrap(true);
    message_->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    reopen();
}

void MsgDialog::reopen() {
    // The caption names what the window belongs to (the method that runs).
    if (const std::string caption = appDisplayName(); !caption.empty()) setWindowTitle(QString::fromStdString(caption));
    message_->clear();
    show();
}

void MsgDialog::setMessage(const std::string& text) {
    message_->setText(QString::fromStdString(text));
}

std::string MsgDialog::message() const { return message_->text().toStdString(); }

void MsgDialog::postClose() {
    // Queued, so the flag is set and the close runs from the event loop after the caller's current
    // work has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ownerCloses_ = true;
            close();
        },
        Qt::QueuedConnection);
}

void MsgDialog::closeEvent(QCloseEvent* event) {
    if (ownerCloses_) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window alive, since WA_DeleteOnClose would otherwise delete it;
    // hiding lets reopen show it again.
    event->ignore();
    hide();
}

}  // namespace uikit

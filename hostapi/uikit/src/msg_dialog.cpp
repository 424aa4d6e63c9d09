#include "uikit/msg_dialog.h"

#include <QMetaObject>
#include <QVBoxLayout>

namespace uikit {

MsgDialog::MsgDialog(QWidget* parent) : QDialog(parent), message_(new QLabel(this)) {
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    message_->setWordWrap(true);
    message_->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    show();
}

void MsgDialog::setMessage(const std::string& text) { message_->setText(QString::fromStdString(text)); }

std::string MsgDialog::message() const { return message_->text().toStdString(); }

void MsgDialog::postClose() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace uikit

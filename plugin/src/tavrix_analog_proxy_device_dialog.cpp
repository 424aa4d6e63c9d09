/*
 * Edits a device's display name. makeDialog only records the object as a BaseDevice and builds
 * nothing. OnInitDialog copies the current name into the line edit. ok writes the edited text back
 * before the base dialog closes. Cancel leaves the name untouched.
 */
#include "plugin/tavrix_analog_proxy_device_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "devkit/base_device.h"

namespace {

using Dialog = TavrixAnalogProxyDeviceDialog;

class ProxyTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_TAVRIXANALOG_PROXY"; }
    QSize sizeInDialogUnits() const override { return {186, 95}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(-1, new QLabel("Display Name"), {7, 10, 60, 10});
        d.addControl(Dialog::kDisplayNameId, new QLineEdit, {70, 7, 109, 15});
        auto* ok = new QPushButton("OK");
        ok->setDefault(true);
        d.addControl(uikit::kIdOkButton, ok, {69, 73, 52, 15});
        d.addControl(uikit::kIdCancelButton, new QPushButton("Cancel"), {127, 73, 52, 15});
    }
};

const ProxyTemplate proxyTemplate;

}  // namespace

Dialog::TavrixAnalogProxyDeviceDialog() : uikit::BaseDialog(&proxyTemplate) {
    setWindowTitle("Configure Tavrix Analog Proxy");
}

int Dialog::makeDialog(QWidget*, void* object) {
    // Any object that is not a BaseDevice leaves the pointer null; the dialog then shows an empty
    // name and ok changes nothing.
    proxyDevice_ = dynamic_cast<BaseDevice*>(static_cast<BaseObject*>(object));
    return 1;
}

void Dialog::DoDataExchange() { getControl(displayName_, kDisplayNameId); }

int Dialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    if (proxyDevice_ != nullptr) displayName_->setText(QString::fromStdString(proxyDevice_->getDisplayName()));
    return 1;
}

void Dialog::ok() {
    // The name is written before the base ok runs, while the line edit still exists.
    if (proxyDevice_ != nullptr && displayName_ != nullptr) proxyDevice_->setDisplayName(displayName_->text().toStdString());
    uikit::BaseDialog::ok();
}

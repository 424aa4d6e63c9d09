/*
 * Builds the port dialog from a template, fills the port list with demonstration mode on top, and
 * preselects the port passed in. OK stores the choice for getPort before the base dialog closes,
 * and the Device Manager button opens the serial device window while the dialog stays open.
 */
#include "port_selection_dialog.h"

#include <QLabel>

#include <algorithm>
#include <QPushButton>

#include "language/string_ids.h"
#include "uikit/serial_device_window.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

// Dialog resource 106.
class PortSelectionTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "106"; }
    QSize sizeInDialogUnits() const override { return {230, 62}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(PortSelectionDialog::kLabelId, new QLabel, {7, 7, 216, 9});
        d.addControl(PortSelectionDialog::kPortListId, new uikit::SerialPortComboBox, {7, 19, 216, 14});
        auto* ok = new QPushButton;
        ok->setDefault(true);
        d.addControl(uikit::kIdOkButton, ok, {7, 41, 60, 14});
        d.addControl(uikit::kIdCancelButton, new QPushButton, {73, 41, 60, 14});
        d.addControl(PortSelectionDialog::kDeviceManagerId, new QPushButton("Device Manager"), {163, 41, 60, 14});
    }
};

const PortSelectionTemplate portSelectionTemplate;

}  // namespace

PortSelectionDialog::PortSelectionDialog(QWidget* owner, int port_)
    : uikit::BaseDialog(&portSelectionTemplate, owner), port(port_) {
    setCaptionId(text::kCommunicationsPort);
}

void PortSelectionDialog::setupTranslationMap() {
    addToTranslationMap(kLabelId, text::kSelectACommunicationsPort);
    addToTranslationMap(uikit::kIdOkButton, text::kOk);
    addToTranslationMap(uikit::kIdCancelButton, text::kCancel);
}

// OnInitDialog and ok use portList_ directly, so both rely on this lookup having found the list.
void PortSelectionDialog::DoDataExchange() { getControl(portList_, kPortListId); }

int PortSelectionDialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    portList_->init();
    // The entry goes in at index 0 after init, with item data 0, the port number of demonstration
    // mode.
    portList_->insertItem(0, uikit::loadQString(text::kDemonstrationMode), 0);
    portList_->selectPort(port);
    QPushButton* deviceManager = nullptr;
    if (getControl(deviceManager, kDeviceManagerId)) {
        connect(deviceManager, &QPushButton::clicked, this, [this] { openDeviceManager(); });
        // Its fixed text needs more than the template's place in most
        // fonts: it grows to the left from the template's right edge.
        QRect place = deviceManager->geometry();
        // Example: a place from x 300 to 359 (width 60) with a size hint of 80 keeps its right
        // edge at 359 and moves its left edge to 280; a hint under 60 leaves the place unchanged.
        place.setLeft(place.right() + 1 - std::max(place.width(), deviceManager->sizeHint().width()));
        deviceManager->setGeometry(place);
    }
    translate();
    return 1;
}

void PortSelectionDialog::ok() {
    port = portList_->getSelectedPort();
    uikit::BaseDialog::ok();
}

void PortSelectionDialog::openDeviceManager() { uikit::openSerialDeviceWindow(parentWidget()); }

}  // namespace fieldsetup

#include "plugin/tavrix_analog_setup_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "devkit/platform_services.h"
#include "platform/text_format.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "uikit/com_log_dialog.h"
#include "uikit/main_window.h"
#include "uikit/message_event.h"

namespace {

using Dialog = TavrixAnalogSetupDialog;

// Between two rows of a read or write sequence the sensor gets a rest.
constexpr int kRowPauseMs = 100;
// A busy device is asked again after this long.
constexpr int kRepostMs = 50;
// The device's own number of bring-online attempts.
constexpr int kDefaultAttempts = -1;
constexpr int kCallbackKind = 10;

class SetupTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_TAVRIXANALOG_SETUP"; }
    QSize sizeInDialogUnits() const override { return {388, 245}; }
    void build(uikit::BaseDialog& d) const override {
        d.addControl(Dialog::kOnlineButtonId, new QPushButton("Start Online Sequence"), {7, 7, 110, 15});
        auto* status = new QLineEdit;
        status->setReadOnly(true);
        d.addControl(Dialog::kStatusId, status, {124, 7, 257, 15});
        auto* list = new QTableWidget;
        list->setShowGrid(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->verticalHeader()->hide();
        list->horizontalHeader()->setSectionsClickable(false);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        d.addControl(Dialog::kListId, list, {7, 28, 374, 168});
        d.addControl(Dialog::kReadButtonId, new QPushButton("Read"), {7, 202, 60, 15});
        d.addControl(Dialog::kWriteButtonId, new QPushButton("Write"), {73, 202, 60, 15});
        d.addControl(Dialog::kSaveButtonId, new QPushButton("Save To EEPROM"), {139, 202, 80, 15});
        d.addControl(Dialog::kComLogButtonId, new QPushButton("Comm Log"), {225, 202, 60, 15});
        d.addControl(-1, new QLabel("Magnet 1 Reading (mm)"), {7, 226, 96, 10});
        auto* magnet = new QLineEdit;
        magnet->setReadOnly(true);
        d.addControl(Dialog::kMagnetReadingId, magnet, {106, 223, 70, 15});
        d.addControl(Dialog::kMagnetReadButtonId, new QPushButton("< Read"), {182, 223, 44, 15});
        auto* close = new QPushButton("Close");
        close->setDefault(true);
        d.addControl(uikit::kIdOkButton, close, {321, 223, 60, 15});
    }
};

const SetupTemplate setupTemplate;

// The sensor device shows this dialog for its calibrate from the moment the
// brick is loaded.
const bool openerInstalled = [] {
    TavrixAnalogSerialDevice::installSetupWindowOpener(&Dialog::runFor);
    return true;
}();

}  // namespace

const std::vector<uint8_t>& Dialog::listedFields() {
    static const std::vector<uint8_t> fields = [] {
        std::vector<uint8_t> out;
        for (uint8_t f = 0x01; f <= 0x0B; ++f) out.push_back(f);
        for (uint8_t f = 0x0D; f <= 0x17; ++f) out.push_back(f);
        for (uint8_t f = 0x19; f <= 0x1E; ++f) out.push_back(f);
        return out;
    }();
    return fields;
}

Dialog::TavrixAnalogSetupDialog(QWidget* parent, TavrixAnalogSerialDevice* device)
    : uikit::BaseDialog(&setupTemplate, parent),
      device_(device),
      resultCallback_(this, &Dialog::onDeviceResult, kCallbackKind) {
    (void)openerInstalled;
    setWindowTitle("Tavrix Analog Setup");
    device_->uponDataArrival(&resultCallback_, 0, 1, 0);
}

Dialog::~TavrixAnalogSetupDialog() {
    // Once this returns no result of the device runs onDeviceResult any more.
    device_->uponDataArrival(nullptr, 0, 1, 0);
    if (cellEditor_) cellEditor_->end(uikit::EditEnd::Drop);
}

int Dialog::runFor(QWidget* parent, TavrixAnalogSerialDevice& device) {
    TavrixAnalogSetupDialog dialog(parent, &device);
    dialog.doModal();
    return 1;
}

void Dialog::DoDataExchange() {
    getControl(list_, kListId);
    getControl(status_, kStatusId);
    getControl(magnetReading_, kMagnetReadingId);
}

int Dialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    list_->setColumnCount(2);
    list_->setHorizontalHeaderLabels({"Field (hex)", "Value (hex)"});
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    const int halfWidth = (list_->width() - 2 * list_->frameWidth() - list_->verticalScrollBar()->sizeHint().width()) / 2;
    list_->setColumnWidth(kFieldColumn, halfWidth);
    list_->setColumnWidth(kValueColumn, halfWidth);
    const auto& fields = listedFields();
    list_->setRowCount(static_cast<int>(fields.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        auto* field = new QTableWidgetItem(QString::asprintf("%02X", fields[static_cast<std::size_t>(row)]));
        field->setData(Qt::UserRole, fields[static_cast<std::size_t>(row)]);
        field->setTextAlignment(Qt::AlignCenter);
        list_->setItem(row, kFieldColumn, field);
        auto* value = new QTableWidgetItem;
        value->setTextAlignment(Qt::AlignCenter);
        list_->setItem(row, kValueColumn, value);
    }
    for (int id : {kReadButtonId, kWriteButtonId, kSaveButtonId}) control(id)->setEnabled(false);

    const std::pair<int, void (Dialog::*)()> actions[] = {
        {kOnlineButtonId, &Dialog::startOnlineSequence}, {kReadButtonId, &Dialog::readAll},
        {kWriteButtonId, &Dialog::writeAll},             {kSaveButtonId, &Dialog::saveToEeprom},
        {kMagnetReadButtonId, &Dialog::readMagnet1},     {kComLogButtonId, &Dialog::showComLog},
    };
    for (const auto& [id, action] : actions) {
        QPushButton* button = nullptr;
        if (getControl(button, id)) connect(button, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
    }
    // The list's click comes with the button's release, when the press has
    // already taken the focus from an open editor.
    list_->viewport()->installEventFilter(this);
    return 1;
}

void Dialog::onDeviceResult(long result) {
    uikit::postMessage(this, kDeviceResultMessage, static_cast<uintptr_t>(result), 0);
}

bool Dialog::event(QEvent* event) {
    if (const auto* message = uikit::MessageEvent::from(event); message && message->message == kDeviceResultMessage) {
        handleResult(static_cast<long>(message->wParam));
        return true;
    }
    return uikit::BaseDialog::event(event);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (list_ != nullptr && watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) listClicked(mouse->position().toPoint());
    }
    return uikit::BaseDialog::eventFilter(watched, event);
}

void Dialog::setStatus(const QString& text) {
    if (!text.isEmpty()) status_->setText(text);
}

void Dialog::startOnlineSequence() {
    pendingAction_ = Action::BringOnline;
    setStatus("Turn power on now, attempting communication...");
    postOnce([d = device_] { return d->postBringOnline(kDefaultAttempts); });
}

void Dialog::readAll() {
    setStatus("Reading...");
    for (int row = 0; row < list_->rowCount(); ++row) list_->item(row, kValueColumn)->setText(QString());
    pendingAction_ = Action::ReadAll;
    rowIndex_ = 0;
    readRow(rowIndex_);
}

void Dialog::writeAll() {
    closeCellEditor();
    rowIndex_ = 0;
    pendingAction_ = Action::WriteAll;
    writeRow(rowIndex_);
}

void Dialog::saveToEeprom() {
    pendingAction_ = Action::EepromSave;
    device_->putDataElement(sensorlink::field::kSaveUserSpace, 0);
    postOnce([d = device_] { return d->postWrite(sensorlink::field::kSaveUserSpace); });
}

void Dialog::readMagnet1() {
    pendingAction_ = Action::MagnetReading;
    setStatus("Reading magnet 1...");
    postOnce([d = device_] { return d->postRead(sensorlink::field::kMagnet1Position); });
}

void Dialog::showComLog() {
    uikit::ComLogDialog log(uikit::applicationMainWindow(), device_->getCommunicationsLog());
    log.doModal();
}

void Dialog::readRow(int row) {
    const auto field = listedFields()[static_cast<std::size_t>(row)];
    postUntilAccepted([d = device_, field] { return d->postRead(field); });
}

void Dialog::writeRow(int row) {
    const auto field = listedFields()[static_cast<std::size_t>(row)];
    const uint32_t value = Platform::hexToInt(list_->item(row, kValueColumn)->text().toStdString());
    device_->putDataElement(field, static_cast<int>(value));
    postUntilAccepted([d = device_, field] { return d->postWrite(field); });
}

void Dialog::postOnce(const std::function<int()>& post) {
    ++postingGeneration_;  // an earlier action's retries stop
    post();
}

void Dialog::postUntilAccepted(std::function<int()> post) { tryPost(++postingGeneration_, std::move(post)); }

void Dialog::tryPost(unsigned generation, std::function<int()> post) {
    if (generation != postingGeneration_) return;
    if (post() != 0) return;
    QTimer::singleShot(kRepostMs, this, [this, generation, post = std::move(post)] { tryPost(generation, post); });
}

void Dialog::handleResult(long result) {
    const bool ok = result == 1;
    const int rows = list_->rowCount();
    const auto fieldOfRow = [](int row) { return listedFields()[static_cast<std::size_t>(row)]; };
    switch (pendingAction_) {
        case Action::BringOnline:
            if (!ok) {
                setStatus("No Tavrix Analog Device Found");
                break;
            }
            // The sensor takes no parameter write before its security
            // release: the online sequence ends with it.
            pendingAction_ = Action::SecurityRelease;
            device_->putDataElement(sensorlink::field::kSecurityRelease, sensorlink::kSecurityReleaseCode);
            postUntilAccepted([d = device_] { return d->postWrite(sensorlink::field::kSecurityRelease); });
            break;
        case Action::SecurityRelease:
            if (!ok) {
                setStatus("No Tavrix Analog Device Found");
                break;
            }
            setStatus("Tavrix Analog Device Online");
            control(kOnlineButtonId)->setEnabled(false);
            for (int id : {kReadButtonId, kWriteButtonId, kSaveButtonId}) control(id)->setEnabled(true);
            break;
        case Action::ReadAll: {
            if (rowIndex_ >= rows) break;  // a result after the sequence ended belongs to nothing
            if (!ok) {
                setStatus(QString::asprintf("Error reading index %d field %02X", rowIndex_, fieldOfRow(rowIndex_)));
                rowIndex_ = rows;
                break;
            }
            const auto value = static_cast<uint32_t>(device_->getDataElement(fieldOfRow(rowIndex_)));
            list_->item(rowIndex_, kValueColumn)->setText(QString::asprintf("%08X", value));
            if (++rowIndex_ < rows) {
                const unsigned generation = ++postingGeneration_;
                QTimer::singleShot(kRowPauseMs, this, [this, generation] {
                    if (generation == postingGeneration_ && pendingAction_ == Action::ReadAll) readRow(rowIndex_);
                });
            } else {
                setStatus("Read Complete");
            }
            break;
        }
        case Action::WriteAll:
            if (rowIndex_ >= rows) break;
            if (!ok) {
                setStatus(QString::asprintf("Error writing index %d field %02X", rowIndex_, fieldOfRow(rowIndex_)));
                rowIndex_ = rows;
                break;
            }
            if (++rowIndex_ < rows) {
                const unsigned generation = ++postingGeneration_;
                QTimer::singleShot(kRowPauseMs, this, [this, generation] {
                    if (generation == postingGeneration_ && pendingAction_ == Action::WriteAll) writeRow(rowIndex_);
                });
            } else {
                setStatus("Write Complete");
            }
            break;
        case Action::MagnetReading:
            if (!ok) {
                magnetReading_->clear();
                setStatus("Error reading magnet 1");
                break;
            }
            magnetReading_->setText(QString::asprintf(
                "%01.03f", device_->getDataElement(sensorlink::field::kMagnet1Position) * 0.001));
            setStatus("Magnet 1 Read Complete");
            break;
        case Action::EepromSave:
            setStatus(ok ? "EEPROM Write Complete" : "Error During EEPROM Write");
            break;
    }
}

void Dialog::listClicked(const QPoint& position) {
    closeCellEditor();
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid() || index.column() != kValueColumn) return;
    editRow_ = index.row();
    cellEditor_ = new uikit::InCellEditBox(list_, editRow_, kValueColumn, list_->item(editRow_, kValueColumn)->text(),
                                           [this](uikit::EditEnd how) { cellEditEnded(how); });
    cellEditor_->setProperty("controlId", kCellEditorId);
    cellEditor_->setFont(list_->font());
}

void Dialog::closeCellEditor() {
    if (cellEditor_) cellEditor_->end(uikit::EditEnd::Keep);
}

void Dialog::cellEditEnded(uikit::EditEnd how) {
    uikit::InCellEditBox* editor = cellEditor_.data();
    cellEditor_ = nullptr;
    if (editor == nullptr) return;
    if (how == uikit::EditEnd::Keep && editRow_ >= 0) list_->item(editRow_, kValueColumn)->setText(editor->text());
    // The end may come from inside the editor's own event handling: it goes
    // once that is over.
    if (editor->hasFocus()) list_->setFocus(Qt::OtherFocusReason);
    editor->hide();
    editor->deleteLater();
}

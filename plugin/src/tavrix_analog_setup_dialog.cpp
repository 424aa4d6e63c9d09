/*
 * Modal setup dialog for the serial analog sensor. It shows a table of field numbers and
 * hexadecimal values and runs one request chain at a time through requests_. Each chain is
 * bracketed by beginSequence and endSequence, and each answer's callback submits the next request.
 * Every value cell carries a source tag (none, read from the sensor, or typed), and the tag
 * decides which rows a write sends. A lost line is detected in the callbacks, clears the sensor
 * values and is reopened at the start of the next sequence. Cell edits go through an in-cell
 * editor the dialog opens and ends itself.
 */
#include "plugin/tavrix_analog_setup_dialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <string_view>

#include "devkit/platform_services.h"
#include "platform/port_table.h"
#include "platform/text_format.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/magnet_positions.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "uikit/com_log_dialog.h"
#include "uikit/main_window.h"
#include "uikit/message_event.h"

namespace {

using Dialog = TavrixAnalogSetupDialog;
using sensorlink::DeviceRequest;
using sensorlink::RequestResult;
namespace field = sensorlink::field;

// The device's own number of bring-online attempts.
constexpr int kDefaultAttempts = -1;
// The host opens the sensor's port at this rate; a reopened port gets it too.
constexpr unsigned long kBaudRate = 4800;
// The value items keep their source tag under this role. The field items use the same role for
// their field number, but they are different items, so the two do not clash.
constexpr int kValueSourceRole = Qt::UserRole;
// Comm Log is left out of this list, so it stays usable while a sequence runs.
constexpr int kSequenceButtons[] = {Dialog::kOnlineButtonId, Dialog::kReadButtonId, Dialog::kWriteButtonId,
                                    Dialog::kSaveButtonId, Dialog::kMagnetReadButtonId};

// Rows are created from listedFields in order, so a row index is also an index into it; the row
// must be below the row count.
uint8_t fieldOfRow(int row) { return Dialog::listedFields()[static_cast<std::size_t>(row)]; }

// A typed value: 1 to 8 hexadecimal digits, a 0x prefix allowed, blanks
// around ignored. Nothing for any other text.
std::optional<uint32_t> typedHexValue(const QString& typed) {
    // Example: " 0x1a2B " becomes "1a2B" and yields 0x1A2B. Nine digits are refused, so the shift
    // can never lose bits.
    QString digits = typed.trimmed();
    if (digits.startsWith("0x", Qt::CaseInsensitive)) digits.remove(0, 2);
    if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (const QChar c : digits) {
        // Characters outside ASCII never reach hexDigit. A negative digit from either path rejects
        // the whole text.
        const int digit = c.unicode() < 0x80 ? Platform::hexDigit(static_cast<char>(c.unicode())) : -1;
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

// The name that opens the line at `openedPath` again: the COM name for an
// in-process port (whose path the platform spells "in-process COMn") or a
// device the port table lists, so that an adapter plugged back in under
// another device name is found; else the path itself.
std::string reopenNameOf(const std::string& openedPath) {
    constexpr std::string_view inProcess = "in-process ";
    // Example: "in-process COM3" reopens as "COM3", and a device path listed with COM number 4
    // reopens as "COM4".
    if (openedPath.starts_with(inProcess)) return openedPath.substr(inProcess.size());
    for (const platform::PortEntry& entry : platform::portTable())
        if (entry.devicePath == openedPath) return "COM" + std::to_string(entry.comNumber);
    return openedPath;
}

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
        // Editing happens only through the dialog's own in-cell editor, so the table's built-in
        // editing stays off.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One tab stop: Tab goes on to the buttons instead of from cell to cell.
        list->setTabKeyNavigation(false);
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
    // Built once on first use: 0x01 to 0x0B, 0x0D to 0x17 and 0x19 to 0x1E, which is 28 fields.
    // 0x0C and 0x18 are skipped.
    static const std::vector<uint8_t> fields = [] {
        std::vector<uint8_t> out;
        for (uint8_t f = 0x01; f <= 0x0B; ++f) out.push_back(f);
        for (uint8_t f = 0x0D; f <= 0x17; ++f) out.push_back(f);
        for (uint8_t f = 0x19; f <= 0x1E; ++f) out.push_back(f);
        return out;
    }();
    return fields;
}

// The device must not be null, since the initialisers already call it. The port name is taken now
// so a reopen has a name even after the line is closed.
Dialog::TavrixAnalogSetupDialog(QWidget* parent, TavrixAnalogSerialDevice* device)
    : uikit::BaseDialog(&setupTemplate, parent),
      device_(device),
      portName_(reopenNameOf(device->openedDevicePath())),
      requests_(device->requestRunner(), uikit::threadPosterFor(this), sensorlink::RequestPolicy::run(1)) {
    (void)openerInstalled;
    setWindowTitle("Tavrix Analog Setup");
}

Dialog::~TavrixAnalogSetupDialog() {
    // Drop ends the editor without writing its text into the cell, because the table is being torn
    // down.
    if (cellEditor_) cellEditor_->end(uikit::EditEnd::Drop);
}

// Blocks until the dialog closes and always reports success to the device's calibrate.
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
    // Each column gets half of the inner width, minus room for a vertical scroll bar, so the two
    // columns fit without horizontal scrolling, which is switched off.
    const int halfWidth = (list_->width() - 2 * list_->frameWidth() - list_->verticalScrollBar()->sizeHint().width()) / 2;
    list_->setColumnWidth(kFieldColumn, halfWidth);
    list_->setColumnWidth(kValueColumn, halfWidth);
    const auto& fields = listedFields();
    list_->setRowCount(static_cast<int>(fields.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        // The field number is shown as two hex digits and also stored as data; the value cell
        // starts empty with the source tag None.
        auto* field = new QTableWidgetItem(QString::asprintf("%02X", fields[static_cast<std::size_t>(row)]));
        field->setData(Qt::UserRole, fields[static_cast<std::size_t>(row)]);
        field->setTextAlignment(Qt::AlignCenter);
        list_->setItem(row, kFieldColumn, field);
        auto* value = new QTableWidgetItem;
        value->setTextAlignment(Qt::AlignCenter);
        value->setData(kValueSourceRole, static_cast<int>(ValueSource::None));
        list_->setItem(row, kValueColumn, value);
    }
    updateButtons();

    // Maps each button id to the member it runs; the lambda copies the member pointer out of the
    // loop binding.
    const std::pair<int, void (Dialog::*)()> actions[] = {
        {kOnlineButtonId, &Dialog::startOnlineSequence}, {kReadButtonId, &Dialog::readAll},
        {kWriteButtonId, &Dialog::writeAll},             {kSaveButtonId, &Dialog::saveToEeprom},
        {kMagnetReadButtonId, &Dialog::readMagnet1},     {kComLogButtonId, &Dialog::showComLog},
    };
    for (const auto& [id, action] : actions) {
        QPushButton* button = nullptr;
        // A button the template did not create is skipped rather than connected.
        if (getControl(button, id)) connect(button, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
    }
    // The list's click comes with the button's release, when the press has
    // already taken the focus from an open editor.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    return 1;
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the viewport counts as a click; presses pass through
    // untouched.
    if (list_ != nullptr && watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) listClicked(mouse->position().toPoint());
    }
    if (list_ != nullptr && watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The list ignores Enter, which would then press Close and drop an
        // edit not yet written: on the list it opens the cell instead.
        if (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no current row, currentRow is -1 and the editor opens on the first row.
            openCellEditor(std::max(list_->currentRow(), 0));
            return true;
        }
    }
    return uikit::BaseDialog::eventFilter(watched, event);
}

void Dialog::setStatus(const QString& text) {
    // Empty text keeps the previous status instead of blanking it.
    if (!text.isEmpty()) status_->setText(text);
}

// The order matters. An open edit is committed before anything is sent. A lost line is reopened
// before the sequence is marked as running, so a failed reopen leaves no sequence half started.
bool Dialog::beginSequence() {
    if (sequenceRunning_) return false;
    closeCellEditor();
    if (!reopenLostLine()) return false;
    sequenceRunning_ = true;
    updateButtons();
    return true;
}

void Dialog::endSequence(const QString& status) {
    sequenceRunning_ = false;
    setStatus(status);
    updateButtons();
}

void Dialog::updateButtons() {
    // Online is enabled only when idle and offline. Read, Write and Save need the device online.
    // Magnet read only needs the dialog to be idle.
    for (int id : kSequenceButtons) {
        bool enabled = !sequenceRunning_;
        if (id == kOnlineButtonId) enabled = enabled && !online_;
        if (id == kReadButtonId || id == kWriteButtonId || id == kSaveButtonId) enabled = enabled && online_;
        control(id)->setEnabled(enabled);
    }
}

void Dialog::startOnlineSequence() {
    if (!beginSequence()) return;
    setStatus("Turn power on now, attempting communication...");
    // Two chained requests. The security release is submitted only from inside the bring-online
    // answer, so it never overlaps it.
    requests_.submit(DeviceRequest::bringOnline(kDefaultAttempts), [this](const RequestResult& online) {
        if (endedByLostLine(online)) return;
        if (!online.ok()) return endSequence("No Tavrix Analog Device Found");
        // The sensor takes no parameter write before its security release:
        // the online sequence ends with it.
        requests_.submit(DeviceRequest::write(field::kSecurityRelease, sensorlink::kSecurityReleaseCode),
                         [this](const RequestResult& released) {
                             if (endedByLostLine(released)) return;
                             // The sensor answered the bring-online: it is there,
                             // but did not take the release (in time).
                             if (!released.ok()) return endSequence("Unable to release security");
                             online_ = true;
                             endSequence("Tavrix Analog Device Online");
                         });
    });
}

void Dialog::readAll() {
    if (!beginSequence()) return;
    setStatus("Reading...");
    // Every row is blanked, typed ones included, so a failed read leaves only the rows actually
    // read filled.
    for (int row = 0; row < list_->rowCount(); ++row) setValue(row, QString(), ValueSource::None);
    readRow(0);
}

// sequenceRunning_ is checked here because the reopen and the row choice below come before
// beginSequence.
void Dialog::writeAll() {
    if (sequenceRunning_) return;
    closeCellEditor();  // an edit still open is written too
    // A line lost since the last sequence blanks what was read before the
    // rows to write are chosen.
    if (!reopenLostLine()) return;
    auto writes = rowsToWrite();
    // beginSequence repeats the editor close and the line check, which by now pass without effect.
    // On any failure writes_ keeps its old contents and nothing is sent.
    if (!writes || !beginSequence()) return;
    writes_ = std::move(*writes);
    writeStep(0);
}

// Rows read from the sensor and typed rows are both written; blank rows are skipped. The first
// text that will not parse stops the whole write before any request goes out.
std::optional<std::vector<Dialog::RowWrite>> Dialog::rowsToWrite() {
    std::vector<RowWrite> writes;
    for (int row = 0; row < list_->rowCount(); ++row) {
        if (sourceOf(row) == ValueSource::None) continue;
        const auto value = typedHexValue(list_->item(row, kValueColumn)->text());
        if (!value) {
            setStatus(QString::asprintf("Not a hexadecimal value at index %d field %02X", row, fieldOfRow(row)));
            return std::nullopt;
        }
        writes.push_back({row, *value});
    }
    if (writes.empty()) {
        setStatus("Nothing to write: read or type values first");
        return std::nullopt;
    }
    return writes;
}

void Dialog::saveToEeprom() {
    if (!beginSequence()) return;
    // The save is a write of 0 to the save field; its answer decides only the status text.
    requests_.submit(DeviceRequest::write(field::kSaveUserSpace, 0), [this](const RequestResult& saved) {
        if (endedByLostLine(saved)) return;
        endSequence(saved.ok() ? "EEPROM Write Complete" : "Error During EEPROM Write");
    });
}

void Dialog::readMagnet1() {
    if (!beginSequence()) return;
    setStatus("Reading magnet 1...");
    requests_.submit(DeviceRequest::read(field::kMagnet1Position), [this](const RequestResult& read) {
        if (endedByLostLine(read)) return;
        if (!read.ok()) {
            magnetReading_->clear();
            return endSequence("Error reading magnet 1");
        }
        const double millimetres = sensorlink::positionInUnit(read.value, sensorlink::LengthUnit::Millimetres);
        // Shown with three decimals, so 12.5 mm reads 12.500.
        magnetReading_->setText(QString::asprintf("%01.03f", millimetres));
        endSequence("Magnet 1 Read Complete");
    });
}

void Dialog::showComLog() {
    uikit::ComLogDialog log(uikit::applicationMainWindow(), device_->getCommunicationsLog());
    log.doModal();
}

// Reads one field per request. The callback fills the row and submits the next one, so the rows
// are read strictly in order. The first error ends the chain and leaves the remaining rows blank.
void Dialog::readRow(int row) {
    requests_.submit(DeviceRequest::read(fieldOfRow(row)), [this, row](const RequestResult& read) {
        if (endedByLostLine(read)) return;
        if (!read.ok())
            return endSequence(QString::asprintf("Error reading index %d field %02X", row, fieldOfRow(row)));
        setValue(row, QString::asprintf("%08X", static_cast<uint32_t>(read.value)), ValueSource::Sensor);
        if (row + 1 == list_->rowCount()) return endSequence("Read Complete");
        readRow(row + 1);
    });
}

// writes_ is never empty here, since rowsToWrite refuses an empty list. Each callback submits the
// next index until the last one answers.
void Dialog::writeStep(std::size_t index) {
    const RowWrite write = writes_[index];
    // The cast to int32_t keeps the 32 typed bits, so 0xFFFFFFFF is sent as -1.
    const auto request = DeviceRequest::write(fieldOfRow(write.row), static_cast<int32_t>(write.value));
    requests_.submit(request, [this, write, index](const RequestResult& written) {
        if (endedByLostLine(written)) return;
        if (!written.ok())
            return endSequence(QString::asprintf("Error writing index %d field %02X", write.row, fieldOfRow(write.row)));
        // The sensor holds it now: shown as a read would show it.
        setValue(write.row, QString::asprintf("%08X", write.value), ValueSource::Sensor);
        if (index + 1 == writes_.size()) return endSequence("Write Complete");
        writeStep(index + 1);
    });
}

Dialog::ValueSource Dialog::sourceOf(int row) const {
    // Every value item gets a tag when the table is built, so the stored integer is always one of
    // the ValueSource values.
    return static_cast<ValueSource>(list_->item(row, kValueColumn)->data(kValueSourceRole).toInt());
}

void Dialog::setValue(int row, const QString& text, ValueSource source) {
    QTableWidgetItem* item = list_->item(row, kValueColumn);
    item->setText(text);
    item->setData(kValueSourceRole, static_cast<int>(source));
}

bool Dialog::endedByLostLine(const RequestResult& result) {
    // Only a failed result with the device reporting its line missing counts. Any other failure is
    // left to the caller's ordinary error handling.
    if (result.ok() || device_->isCommMissing() != 1) return false;
    lineLost_ = true;
    online_ = false;
    // Values read from the sensor are blanked, but typed ones stay so they can be written after
    // the line is back.
    forgetSensorValues();
    endSequence("Communication lost: start the online sequence again");
    // True tells the callback to stop its chain at once; the sequence is already ended.
    return true;
}

bool Dialog::reopenLostLine() {
    // The line is also checked when this dialog saw no loss, since another user of the device may
    // have lost it.
    if (!lineLost_ && device_->isCommMissing() != 1) return true;
    // Lost under another asker: what the dialog shows is no longer current either.
    if (!lineLost_) {
        online_ = false;
        forgetSensorValues();
    }
    lineLost_ = true;
    // The device keeps its line's path until it is closed.
    if (const std::string path = device_->openedDevicePath(); !path.empty()) portName_ = reopenNameOf(path);
    // The port is closed even when the reopen then fails, and lineLost_ stays set so the next
    // sequence tries again.
    device_->closePort();
    // Example: a path that was "in-process COM2" reopens "COM2" at 4800 baud. An empty name cannot
    // be reopened and is reported as "the port".
    if (portName_.empty() || device_->openPort(portName_, kBaudRate, 0) != 1) {
        setStatus(QString::asprintf("Unable to reopen %s", portName_.empty() ? "the port" : portName_.c_str()));
        updateButtons();
        return false;
    }
    lineLost_ = false;
    return true;
}

void Dialog::forgetSensorValues() {
    // Only rows tagged Sensor are cleared; typed rows and blank rows keep their state.
    for (int row = 0; row < list_->rowCount(); ++row)
        if (sourceOf(row) == ValueSource::Sensor) setValue(row, QString(), ValueSource::None);
    magnetReading_->clear();
}

void Dialog::listClicked(const QPoint& position) {
    // Any open editor is committed first, so a click elsewhere, even off the value column, keeps
    // its text.
    closeCellEditor();
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid() || index.column() != kValueColumn) return;
    openCellEditor(index.row());
}

void Dialog::openCellEditor(int row) {
    // A read or write under way owns the cells until it ends.
    if (sequenceRunning_ || row < 0 || row >= list_->rowCount()) return;
    closeCellEditor();
    list_->setCurrentCell(row, kValueColumn);
    editRow_ = row;
    // The editor starts with the cell's current text and reports its end through cellEditEnded.
    cellEditor_ = new uikit::InCellEditBox(list_, editRow_, kValueColumn, list_->item(editRow_, kValueColumn)->text(),
                                           [this](uikit::EditEnd how) { cellEditEnded(how); });
    cellEditor_->setProperty("controlId", kCellEditorId);
    cellEditor_->setFont(list_->font());
}

void Dialog::closeCellEditor() {
    if (cellEditor_) cellEditor_->end(uikit::EditEnd::Keep);
}

void Dialog::cellEditEnded(uikit::EditEnd how) {
    // cellEditor_ is cleared first so that a closeCellEditor reached while this runs finds nothing
    // open.
    uikit::InCellEditBox* editor = cellEditor_.data();
    cellEditor_ = nullptr;
    if (editor == nullptr) return;
    // An edit that changes nothing leaves the row as it was (a value read
    // stays one read); a blanked row holds no value.
    if (how == uikit::EditEnd::Keep && editRow_ >= 0 && editor->text() != list_->item(editRow_, kValueColumn)->text())
        setValue(editRow_, editor->text(), editor->text().trimmed().isEmpty() ? ValueSource::None : ValueSource::Typed);
    // The end may come from inside the editor's own event handling: it goes
    // once that is over.
    if (editor->hasFocus()) list_->setFocus(Qt::OtherFocusReason);
    editor->hide();
    // Hidden now so it disappears at once, and deleted later because it may still be inside its
    // own handler.
    editor->deleteLater();
}

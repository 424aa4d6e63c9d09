#pragma once
// "Tavrix Analog Setup": brings the sensor online, reads and writes the 28
// parameter fields as raw hexadecimal values in an editable list, saves them
// to the sensor's EEPROM, reads magnet 1 once and shows the communications
// log. Modal; opened by the sensor device's calibrate.
//
// One sequence at a time: while one runs (online, read, write, save,
// magnet reading) the buttons that would start another are disabled and
// their actions do nothing, and each result is handled by the step of the
// sequence whose request produced it.
//
// Write sends only the rows that hold a value: one read from the sensor or
// one the user typed (1 to 8 hexadecimal digits, a 0x prefix allowed). A
// typed value of any other form is refused, naming its row, before anything
// is sent; a blank row is left as the sensor has it. No cell is edited
// while a sequence runs.
//
// A lost line (the device's link marked missing after a failed request)
// is said on the status line; the values read from the sensor and the
// magnet reading are blanked, the online state ends, and the next action
// closes and reopens the port first.
//
// Keyboard: the list is one tab stop; F2, Enter or Return opens the value
// cell of the current row, and Enter in a cell ends the edit without
// reaching the Close button.
//
// Threads: the dialog asks the device through its request runner; results
// come to the dialog's (user-interface) thread, and none after the dialog
// is gone.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sensorlink/request_runner.h"
#include "uikit/base_dialog.h"
#include "uikit/in_cell_editor.h"

class TavrixAnalogSerialDevice;

class TavrixAnalogSetupDialog : public uikit::BaseDialog {
public:
    static constexpr int kOnlineButtonId = 1009;
    static constexpr int kStatusId = 1010;
    static constexpr int kListId = 1011;
    static constexpr int kReadButtonId = 1012;
    static constexpr int kWriteButtonId = 1013;
    static constexpr int kSaveButtonId = 1014;
    static constexpr int kMagnetReadingId = 1015;
    static constexpr int kMagnetReadButtonId = 1016;
    static constexpr int kComLogButtonId = 1017;
    static constexpr int kCellEditorId = 5001;
    static constexpr int kFieldColumn = 0;
    static constexpr int kValueColumn = 1;

    // The fields of the list's rows, in row order.
    static const std::vector<uint8_t>& listedFields();

    TavrixAnalogSetupDialog(QWidget* parent, TavrixAnalogSerialDevice* device);
    ~TavrixAnalogSetupDialog() override;

    int OnInitDialog() override;
    void DoDataExchange() override;

    // The device's calibrate: shows the dialog modally on `parent`; 1 when
    // it has closed.
    static int runFor(QWidget* parent, TavrixAnalogSerialDevice& device);

    // The button actions; each starts its sequence only while none runs.
    void startOnlineSequence();
    void readAll();
    void writeAll();
    void saveToEeprom();
    void readMagnet1();
    void showComLog();
    // A click on the list at a place in its viewport.
    void listClicked(const QPoint& position);
    // Opens the in-place editor over the value cell of `row` (not while a
    // sequence runs).
    void openCellEditor(int row);
    // Ends an open in-place edit, its text going into its cell.
    void closeCellEditor();

    QTableWidget* list() const { return list_; }
    QString statusText() const { return status_->text(); }
    QString magnetReading() const { return magnetReading_->text(); }
    QLineEdit* cellEditor() const { return cellEditor_.data(); }
    bool sequenceRunning() const { return sequenceRunning_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where a value cell's text came from: what Write sends and what a lost
    // line blanks.
    enum class ValueSource { None, Sensor, Typed };
    struct RowWrite {
        int row;
        uint32_t value;
    };

    // Marks a sequence as running, after reopening a lost port; false (and
    // no sequence runs) while one is or when the port does not reopen.
    bool beginSequence();
    // Ends the running sequence with its status text.
    void endSequence(const QString& status);
    // Online, Read, Write, Save and "< Read" as the sequence and the online
    // state allow.
    void updateButtons();
    void setStatus(const QString& text);
    void readRow(int row);
    // Writes writes_[index] and, after it, the ones behind it.
    void writeStep(std::size_t index);
    // The rows Write sends, in row order; nothing, with the status saying
    // why, when a typed value is not hexadecimal or no row holds a value.
    std::optional<std::vector<RowWrite>> rowsToWrite();
    ValueSource sourceOf(int row) const;
    void setValue(int row, const QString& text, ValueSource source);
    // True (and the sequence ended, saying so) when `result` failed because
    // the line is lost.
    bool endedByLostLine(const sensorlink::RequestResult& result);
    // Closes and reopens the port after a lost line; false, saying so, when
    // it does not open.
    bool reopenLostLine();
    // Blanks what the sensor told: the values read and the magnet reading.
    void forgetSensorValues();
    void cellEditEnded(uikit::EditEnd how);

    QTableWidget* list_ = nullptr;
    QLineEdit* status_ = nullptr;
    QLineEdit* magnetReading_ = nullptr;
    TavrixAnalogSerialDevice* const device_;
    QPointer<uikit::InCellEditBox> cellEditor_;
    bool sequenceRunning_ = false;
    bool online_ = false;  // the online sequence succeeded
    bool lineLost_ = false;  // the port is to be reopened before the next request
    std::string portName_;   // what reopens the port: a COM name, or the device path
    std::vector<RowWrite> writes_;  // the running Write's rows
    int editRow_ = -1;
    // Last, so that it goes first: no result reaches a dialog being taken
    // apart. The sensor gets its rest before each request (a row's).
    sensorlink::RequestOwner requests_;
};

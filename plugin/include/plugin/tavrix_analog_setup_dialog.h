#pragma once
// "Tavrix Analog Setup": brings the sensor online, reads and writes the 28
// parameter fields as raw hexadecimal values in an editable list, saves them
// to the sensor's EEPROM, reads magnet 1 once and shows the communications
// log. Modal; opened by the sensor device's calibrate.
//
// Threads: the device's results arrive on its worker thread, where the
// dialog's callback only posts kDeviceResultMessage to the dialog; all the
// rest runs on the user-interface thread. The destructor removes the
// callback from the device, so that no result reaches a dialog that is gone.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "basekit/callback.h"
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
    // The first user message number plus 50: a device result, the result in
    // wParam.
    static constexpr unsigned kDeviceResultMessage = 0x400 + 50;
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

    // The button actions.
    void startOnlineSequence();
    void readAll();
    void writeAll();
    void saveToEeprom();
    void readMagnet1();
    void showComLog();
    // A click on the list at a place in its viewport.
    void listClicked(const QPoint& position);
    // Ends an open in-place edit, its text going into its cell.
    void closeCellEditor();

    QTableWidget* list() const { return list_; }
    QString statusText() const { return status_->text(); }
    QString magnetReading() const { return magnetReading_->text(); }
    QLineEdit* cellEditor() const { return cellEditor_.data(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Action { BringOnline, SecurityRelease, ReadAll, WriteAll, MagnetReading, EepromSave };

    // Runs on the device's worker thread.
    void onDeviceResult(long result);
    void handleResult(long result);
    void setStatus(const QString& text);
    void writeRow(int row);
    void readRow(int row);
    // Calls `post` now and every 50 ms until the device accepts it; a later
    // action abandons the retries of an earlier one.
    void postUntilAccepted(std::function<int()> post);
    void tryPost(unsigned generation, std::function<int()> post);
    // One post; a busy device refuses it and nothing more happens.
    void postOnce(const std::function<int()>& post);
    void cellEditEnded(uikit::EditEnd how);

    QTableWidget* list_ = nullptr;
    QLineEdit* status_ = nullptr;
    QLineEdit* magnetReading_ = nullptr;
    TavrixAnalogSerialDevice* const device_;
    Callback resultCallback_;
    QPointer<uikit::InCellEditBox> cellEditor_;
    Action pendingAction_ = Action::BringOnline;
    int rowIndex_ = 0;
    int editRow_ = -1;
    unsigned postingGeneration_ = 0;
};

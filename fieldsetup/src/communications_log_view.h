#pragma once
// View 4: the device's communications log (the latest lines the device
// keeps), with Clear (empties the device's log) and Save (writes what the list
// shows to a text file).
#include <QListWidget>
#include <QPushButton>

#include "platform/line_list.h"
#include "sensor_view.h"

namespace fieldsetup {

class CommunicationsLogView : public SensorView {
public:
    static constexpr int kLogListId = 1030;
    static constexpr int kClearButtonId = 1031;
    static constexpr int kSaveButtonId = 1032;

    CommunicationsLogView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);

    void setupTranslationMap() override;
    void DoDataExchange() override;
    int OnInitDialog() override;
    // Adds the lines logged since the last refresh.
    void getCurrentValues() override;
    void translate() override;

    void clearContents();
    void saveToDisk();
    QListWidget* logLines() const { return logLines_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();

    QListWidget* logLines_ = nullptr;
    platform::LineList* const log;
    std::size_t nextLine_ = 0;  // the index of the first log line not shown yet
};

}  // namespace fieldsetup

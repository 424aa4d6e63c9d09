#pragma once
// View 0: the sensor's information, read field by field and decoded into two
// report lists, one for the two analog outputs and one for the sensor. The
// table itself (fields, rows, labels, units, formats) is sensorlink's, which
// the command-line tool renders too.
#include <QTableWidget>

#include <cstdint>

#include "sensor_view.h"
#include "sensorlink/sensor_info.h"

namespace fieldsetup {

class SensorInfoView : public SensorView {
public:
    static constexpr int kOutputListId = 1002;
    static constexpr int kOutputTitleId = 1003;
    static constexpr int kSensorListId = 1004;
    static constexpr int kSensorTitleId = 1005;
    static constexpr int kOutputRows = sensorlink::info::kOutputRows;
    static constexpr int kSensorRows = sensorlink::info::kSensorRows;
    static constexpr int kSteps = sensorlink::info::kSteps;

    SensorInfoView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);

    void setupTranslationMap() override;
    void DoDataExchange() override;
    int OnInitDialog() override;
    void translate() override;
    void getCurrentValues() override;
    void onRequestComplete(int result) override;
    void clearValues() override;

    // A read of the sequence is outstanding.
    bool isReading() const { return reading_; }
    int currentStep() const { return step; }
    QTableWidget* outputList() const { return outputList_; }
    QTableWidget* sensorList() const { return sensorList_; }

private:
    QTableWidget* listOf(sensorlink::info::List list) const;
    static void setCell(QTableWidget* list, int row, int column, const QString& text);

    QTableWidget* outputList_ = nullptr;
    QTableWidget* sensorList_ = nullptr;
    int32_t step = 0;
    bool reading_ = false;
};

}  // namespace fieldsetup

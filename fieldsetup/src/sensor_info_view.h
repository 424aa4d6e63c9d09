#pragma once
// View 0: the sensor's information, read field by field and decoded into two
// report lists, one for the two analog outputs and one for the sensor.
#include <QTableWidget>

#include <cstdint>

#include "sensor_view.h"

namespace fieldsetup {

class SensorInfoView : public SensorView {
public:
    static constexpr int kOutputListId = 1002;
    static constexpr int kOutputTitleId = 1003;
    static constexpr int kSensorListId = 1004;
    static constexpr int kSensorTitleId = 1005;
    static constexpr int kOutputRows = 4;
    static constexpr int kSensorRows = 8;
    static constexpr int kSteps = 9;

    SensorInfoView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);

    void setupTranslationMap() override;
    void DoDataExchange() override;
    int OnInitDialog() override;
    void translate() override;
    void getCurrentValues() override;
    void onRequestComplete(int result) override;
    void clearValues() override;

    // The field read at a step of the sequence; 0xFF outside 0..8.
    static uint8_t fieldOfStep(int step);
    // A read of the sequence is outstanding.
    bool isReading() const { return reading_; }
    int currentStep() const { return step; }
    QTableWidget* outputList() const { return outputList_; }
    QTableWidget* sensorList() const { return sensorList_; }

private:
    void decodeOutputStep(uint32_t value);
    void decodeSensorStep(int32_t value);
    static void setCell(QTableWidget* list, int row, int column, const QString& text);

    QTableWidget* outputList_ = nullptr;
    QTableWidget* sensorList_ = nullptr;
    int32_t step = 0;
    bool reading_ = false;
};

}  // namespace fieldsetup

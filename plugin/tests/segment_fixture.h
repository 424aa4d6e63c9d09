#pragma once
// The brick's test segments in a host of their own: a sensor device on the
// in-process simulated sensor, a power supply that switches the simulated
// sensor's supply, the host's variables with a "_Time" clock that steps one
// second per reading, a current specimen, scripted modal answers, and the
// host's segment sequencing with the status windows' texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basekit/state_machine.h"
#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "devkit/raw_channel_manager.h"
#include "platform/serial_line.h"
#include "platform/testing/temp_dir.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "testkit/app.h"
#include "testkit/base_test_segment.h"
#include "testkit/method.h"
#include "testkit/segment_sequencer.h"
#include "testkit/variable_manager.h"
#include "uikit/status_window.h"
#include "uikit/testing/scripted_answers.h"

// A host power supply whose output is the simulated sensor's supply.
class SimulatedSupply : public BaseDevice {
public:
    static inline const RuntimeClass classSimulatedSupply{"SimulatedSupply", 0xFFFF, nullptr,
                                                          &BaseDevice::classBaseDevice};
    const RuntimeClass* GetRuntimeClass() const override { return &classSimulatedSupply; }

    explicit SimulatedSupply(std::shared_ptr<simulator::SensorModel> model) : model_(std::move(model)) {}
    int isPowerSupply() override { return 1; }
    int executePDC(const std::string& command, void*) override {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(command);
        }
        if (command == "TurnOffVoltage") model_->setRts(true);  // RTS high: the sensor's supply off
        if (command == "TurnOnVoltage") model_->setRts(false);
        return 1;
    }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }

private:
    std::shared_ptr<simulator::SensorModel> model_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
};

// A segment of the method that only goes on, to show where the run went.
class PassingSegment : public BaseTestSegment {
public:
    void newPoint() override { getMethod()->nextTestSegment(-1, -1); }
};

inline const std::string kHostKeySection = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\n";

class SegmentFixture : public ::testing::Test {
protected:
    static constexpr unsigned kCom = 11;

    void SetUp() override {
        writeRegistry(kHostKeySection + "SQLServer=db1\nSQLDatabase=production\n");
        TavrixAnalogSerialDevice::inQTX__ = 1;
        model = std::make_shared<simulator::SensorModel>();
        wire = simulator::registerSimulatedPort(kCom, model);
        supply = std::make_unique<SimulatedSupply>(model);
        supply->setDisplayName("Sensor supply");
        ASSERT_EQ(device.init(""), 1);
        ASSERT_EQ(device.openPort("COM11", 4800, 0), 1);
        Platform::instance()->clear();
        Platform::instance()->addDevice(&device);
        Platform::instance()->addDevice(supply.get());
        supplies.addDevice("Supply", supply.get());
        Platform::instance()->addRawChannelManager(&supplies);

        VariableManager::instance()->reset();
        VariableManager::instance()->startRun();
        // Every reading of "_Time" is one second after the one before.
        VariableManager::instance()->timeChannel()->setClock([this] {
            return std::chrono::steady_clock::time_point{} + std::chrono::seconds(clockReadings++);
        });
        clockReadings = 0;
        App::instance()->getSample(-1)->clear();
        specimen = App::instance()->getSample(-1)->startSpecimen("S1");
        StateMachine::instance()->getEventHub()->reset();
        uikit::StatusWindow::setMessageObserver([this](const std::string& text) {
            sequencer.noteStatusText(text);
            if (onStatusText) onStatusText(text);
        });
    }

    void TearDown() override {
        uikit::StatusWindow::setMessageObserver(nullptr);
        device.closePort();
        platform::unregisterInProcessPort(kCom);
        Platform::instance()->clear();
        VariableManager::instance()->timeChannel()->setClock(nullptr);
        VariableManager::instance()->reset();
        App::instance()->getSample(-1)->clear();
        StateMachine::instance()->getEventHub()->reset();
        ::unsetenv("VELMOR_REGISTRY");
        // The status windows close and delete themselves from the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_THAT(answers->unexpected(), ::testing::IsEmpty());
    }

    void writeRegistry(const std::string& text) {
        ::setenv("VELMOR_REGISTRY", registryDir.write("registry.ini", text).c_str(), 1);
    }

    // Programming mode and the security release, as a bring-online segment
    // leaves the sensor, asked for straight through the device's runner.
    void bringSensorOnline() {
        sensorlink::BlockingRequester requester(device.requestRunner());
        ASSERT_TRUE(requester.run(sensorlink::DeviceRequest::bringOnline(-1)).ok());
        ASSERT_TRUE(requester.run(sensorlink::DeviceRequest::write(sensorlink::field::kSecurityRelease,
                                                                   sensorlink::kSecurityReleaseCode))
                        .ok());
        model->clearFramesReceived();
    }

    testkit::SequenceReport run(const std::vector<testkit::SequencedSegment>& segments,
                                const std::vector<testkit::SequencedSegment>& postTest = {}) {
        return sequencer.run(method, segments, postTest);
    }

    std::vector<std::string> warnings() const { return specimen->warningTexts(); }
    double testStatus() const { return VariableManager::instance()->getVariable("_TestStatus")->getValue(); }
    std::vector<std::vector<uint8_t>> frames() const { return model->framesReceived(); }

    static testkit::SequencerOptions quickPace() {
        testkit::SequencerOptions options;
        options.period = std::chrono::milliseconds(2);
        return options;
    }

    testsupport::TempDir registryDir;
    std::shared_ptr<simulator::SensorModel> model;
    simulator::InProcessLine::Controller wire;
    TavrixAnalogSerialDevice device;
    std::unique_ptr<SimulatedSupply> supply;
    RawChannelManager supplies;
    std::atomic<int> clockReadings{0};
    Specimen* specimen = nullptr;
    Method method;
    testkit::SegmentSequencer sequencer{quickPace()};
    std::function<void(const std::string&)> onStatusText;
    uikit::testing::ScopedScriptedAnswers answers;
};

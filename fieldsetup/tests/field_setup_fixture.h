#pragma once
// What the field setup tests share: the English module loaded, a profile
// folder of the test's own, scripted answers to every modal question, and a
// sensor device on an in-process simulated sensor with the main window over it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "main_frame.h"
#include "password_dialog.h"
#include "program_values.h"
#include "sensorlink/wire_protocol.h"
#include "sensor_view.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "uikit/language_manager.h"
#include "uikit/string_resources.h"
#include "uikit/testing/scripted_answers.h"
#include "window_messages.h"

namespace fieldsetup::testing {

inline const std::string kModuleFolder = TAVRIX_LANGUAGE_MODULE_DIR;
inline const std::string kDemoFile = TAVRIX_DEMO_FILE;

// Waits, dispatching events, until `done` holds or `timeoutMs` passes.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return QTest::qWaitFor(done, timeoutMs);
}

// A folder of the test's own that is also the profile folder.
class TestFolder {
public:
    TestFolder() {
        path_ = dir_.path().toStdString();
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    QTemporaryDir dir_;
    std::string path_;
};

class FieldSetupTest : public ::testing::Test {
protected:
    static constexpr int kCom = 21;

    void SetUp() override {
        uikit::LanguageManager::instance()->init(kModuleFolder, kLanguageProfileName);
        ASSERT_EQ(uikit::LanguageManager::instance()->loadLanguage(1), 1);
        TavrixAnalogSerialDevice::inQTX__ = 0;
        model = std::make_shared<simulator::SensorModel>();
        line = simulator::registerSimulatedPort(kCom, model);
        lengthUnit = sensorlink::LengthUnit::Millimetres;
    }

    void TearDown() override {
        frame.reset();
        if (device) device->closePort();
        device.reset();
        platform::unregisterInProcessPort(kCom);
        uikit::LanguageManager::instance()->shutDown();
        for (const auto& question : answers->unexpected()) ADD_FAILURE() << "unexpected " << question;
    }

    // A device on port `port` (0: the demonstration file, copied first).
    void openDevice(int port = kCom) {
        device = std::make_unique<TavrixAnalogSerialDevice>();
        device->init("");
        if (port == 0) device->setDemoMode(1, demoCopy());
        ASSERT_EQ(device->openPort(comPortPath(port), 0, 1), 1);
    }

    std::string demoCopy() {
        const std::string copy = folder.file("demo.dat");
        std::filesystem::copy_file(kDemoFile, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }

    // The main window, created and shown, with communications established.
    void openMainWindow(int port = kCom, bool waitForInformation = true) {
        if (!device) openDevice(port);
        frame = std::make_unique<MainFrame>(device.get(), port, demoCopy());
        ASSERT_EQ(frame->create(), 0);
        frame->resize(1000, 700);
        frame->show();
        if (waitForInformation) {
            ASSERT_TRUE(waitFor([&] { return statusText() == "Communications Complete"; }));
        }
    }

    void command(int id) { uikit::postMessage(frame.get(), uikit::kWmCommand, static_cast<uintptr_t>(id)); }
    std::string statusText() const { return frame->statusPanel()->text().toStdString(); }
    // Waits for the status text to become `text` after a command.
    bool waitForStatus(const std::string& text, int timeoutMs = 10000) {
        return waitFor([&] { return statusText() == text; }, timeoutMs);
    }

    // The sensor acknowledges the Sets of `fields` and keeps their old values.
    void keepFields(std::set<uint8_t> fields) {
        simulator::FaultSettings keep;
        keep.keptFields = std::move(fields);
        model->setFaults(keep);
    }
    // An Apply whose read-back found fields the sensor kept has ended: the
    // status line names them (`status`), the LED is red, nothing is busy.
    void expectKeptFieldsNamed(const std::string& status) {
        ASSERT_TRUE(waitForStatus(status)) << statusText();
        EXPECT_TRUE(waitFor([&] { return frame->statusPanel()->isBlinking(); })) << "the LED is red";
        EXPECT_FALSE(frame->isBusy());
    }

    TestFolder folder;
    uikit::testing::ScopedScriptedAnswers answers;
    std::shared_ptr<simulator::SensorModel> model;
    simulator::InProcessLine::Controller line;
    std::unique_ptr<TavrixAnalogSerialDevice> device;
    std::unique_ptr<MainFrame> frame;
};

// The requests a sensor heard, as frame kinds and field numbers: "B" a run
// of bring-online frames, "G1D" a Get of 0x1D, "S41" a Set of 0x41.
inline std::vector<std::string> heard(const simulator::SensorModel& sensor) {
    std::vector<std::string> out;
    for (const auto& frame : sensor.framesReceived()) {
        if (frame.size() == 7 && frame[0] == sensorlink::kSetCommand && frame[1] == 0x40) {
            if (out.empty() || out.back() != "B") out.push_back("B");
            continue;
        }
        char text[8];
        std::snprintf(text, sizeof text, "%c%02X", frame[0] == sensorlink::kSetCommand ? 'S' : 'G',
                      frame.size() > 1 ? frame[1] : 0);
        out.emplace_back(text);
    }
    return out;
}

// Types `text` into the password dialog and presses OK (or Cancel for nullptr).
inline uikit::testing::ScriptedAnswers::DialogAnswer typeCode(const char* text) {
    return [text](QDialog& dialog) {
        auto* password = dynamic_cast<PasswordDialog*>(&dialog);
        if (password == nullptr) return static_cast<int>(uikit::kDialogCancel);
        if (text == nullptr) {
            password->cancel();
            return static_cast<int>(uikit::kDialogCancel);
        }
        auto* edit = dynamic_cast<QLineEdit*>(password->control(PasswordDialog::kCodeId));
        edit->setText(text);
        password->ok();
        return static_cast<int>(uikit::kDialogOk);
    };
}

}  // namespace fieldsetup::testing

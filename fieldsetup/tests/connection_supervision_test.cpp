// The main window's connection supervision against sensors that go away, come
// back changed, stay silent or refuse a field: which results count, what the
// user is asked and shown, and that the user keeps control.
#include <QMenuBar>

#include <cstdio>

#include "field_setup_fixture.h"
#include "platform/main_window_poster.h"
#include "port_selection_dialog.h"
#include "sensor_info_view.h"
#include "sensorlink/wire_protocol.h"
#include "simulator/in_process_line.h"

namespace fieldsetup::testing {
namespace {

// Establishing communications and reading the information view once.
const std::vector<std::string> kEstablishAndRead{"B",   "S41", "G1D", "G0A", "G16", "G19",
                                                 "G47", "G1A", "G1B", "G1C", "G1E"};

// A port whose simulated sensor can be stopped and another one started in its
// place, as a simulator restarted on the same link path: the line to the
// stopped sensor is gone for good, the next open reaches the new sensor.
// Opened by the device on the window's thread, which is the test's.
class RestartableSensorPort {
public:
    RestartableSensorPort(int com, std::shared_ptr<simulator::SensorModel> sensor) : com_(com) {
        start(std::move(sensor));
        platform::registerInProcessPort(com, [this](int& error) -> std::unique_ptr<platform::SerialLine> {
            if (!running_) {
                error = ENOENT;
                return nullptr;
            }
            return std::make_unique<simulator::InProcessLine>(sensor_, wire_, false);
        });
    }
    ~RestartableSensorPort() { platform::unregisterInProcessPort(com_); }

    void stop() {
        simulator::InProcessLine::Controller{wire_}.disconnect();
        running_ = false;
    }
    void start(std::shared_ptr<simulator::SensorModel> sensor) {
        sensor_ = std::move(sensor);
        wire_ = simulator::InProcessLine::makeWire("COM" + std::to_string(com_));
        running_ = true;
    }

private:
    const int com_;
    std::shared_ptr<simulator::SensorModel> sensor_;
    std::shared_ptr<simulator::InProcessLine::Wire> wire_;
    bool running_ = false;
};

class ConnectionSupervisionTest : public FieldSetupTest {
protected:
    SensorInfoView* info() const { return static_cast<SensorInfoView*>(frame->view(0)); }
    // The "Value" cells of both lists that show something.
    std::vector<std::string> shownValues() const {
        std::vector<std::string> shown;
        for (QTableWidget* list : {info()->outputList(), info()->sensorList()})
            for (int r = 0; r < list->rowCount(); ++r)
                if (!list->item(r, 1)->text().isEmpty()) shown.push_back(list->item(r, 1)->text().toStdString());
        return shown;
    }
    // Nothing runs, is posted or is awaited any more.
    bool waitUntilIdle() {
        return waitFor([&] { return !frame->isBusy() && !frame->isPaused() && !frame->isAwaitingResult(); });
    }
    // Clicks a title of the menu bar.
    void clickMenuBar(QAction* title) {
        QMenuBar* bar = frame->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    }
    QAction* menuTitle(int index) const { return frame->menuBar()->actions().at(index); }
};

struct RestartCase {
    const char* name;
    simulator::FaultSettings faults;  // of the sensor started anew
    bool autoReattempt;
    std::vector<std::string> heardAfterRestart;
    // Programming-mode requests the new sensor had heard whenever the
    // "can not be established" box came.
    std::vector<int> programmingRequestsAtBoxes;
    std::string finalStatus;
};

simulator::FaultSettings silentSensor() {
    simulator::FaultSettings f;
    f.silent = true;
    return f;
}

simulator::FaultSettings refusing(std::set<uint8_t> fields) {
    simulator::FaultSettings f;
    f.refusedFields = std::move(fields);
    return f;
}

// The sensor is stopped and started anew on the same port, then F5: the read
// under way finds the line gone, and its failed result arrives after the
// port was reopened and establishing began. That result belongs to no step
// of the establishment nor of the view.
TEST_F(ConnectionSupervisionTest, AResultOfARequestFromBeforeTheReopenIsDropped) {
    const RestartCase cases[] = {
        // Two whole bring-onlines of three attempts with seven requests each,
        // then the one box.
        {"restarted silent", silentSensor(), true, {"B"}, {42}, "Can not establish communications with sensor"},
        {"restarted refusing 0x1E", refusing({0x1E}), false, kEstablishAndRead, {}, "Error reading field $1E"},
    };
    constexpr int kPort = 23;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartableSensorPort port(kPort, model);
        openMainWindow(kPort);
        if (!c.autoReattempt) {
            command(kCmdToggleAutoReattempt);
            ASSERT_TRUE(waitFor([&] { return frame->autoReattempt() == 0; }));
        }
        const std::size_t boxesBefore = answers->messageBoxes().size();

        auto restarted = std::make_shared<simulator::SensorModel>();
        restarted->setFaults(c.faults);
        auto programmingAtBoxes = std::make_shared<std::vector<int>>();
        for (std::size_t i = 0; i < c.programmingRequestsAtBoxes.size(); ++i)
            answers->answerMessageBox([this, restarted, programmingAtBoxes](const uikit::MessageBoxQuestion& q) {
                EXPECT_EQ(q.text, uikit::loadString(118));
                // Notices that the old line was lost are over once it is replaced.
                EXPECT_EQ(statusText(), "Establish Communications");
                programmingAtBoxes->push_back(restarted->programmingRequests());
                return platform::kIdCancel;
            });
        port.stop();
        port.start(restarted);
        QTest::keyClick(frame.get(), Qt::Key_F5);

        ASSERT_TRUE(waitForStatus(c.finalStatus, 30000));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(*programmingAtBoxes, c.programmingRequestsAtBoxes);
        EXPECT_EQ(heard(*restarted), c.heardAfterRestart);
        EXPECT_EQ(info()->sensorList()->item(6, 1)->text().toStdString(), "") << "the offset was never read";

        // Results nobody waits for move no step of the view, whatever they say.
        for (int stray : {1, 0}) info()->onRequestComplete(stray);
        QTest::qWait(300);
        EXPECT_EQ(statusText(), c.finalStatus);
        EXPECT_EQ(info()->sensorList()->item(6, 1)->text().toStdString(), "");
        EXPECT_EQ(heard(*restarted), c.heardAfterRestart);
        EXPECT_EQ(answers->messageBoxes().size() - boxesBefore, c.programmingRequestsAtBoxes.size());

        frame.reset();
        device->closePort();
        device.reset();
    }
}

// A sensor that refuses a field of the information view: three refreshes,
// each after establishing communications anew, then the window stops
// re-attempting, says why, and leaves the menu to the user, who could use it
// while the attempts ran as well.
TEST_F(ConnectionSupervisionTest, ARefusedFieldStopsTheAutomaticReattemptAfterThreeRefreshes) {
    model->setFaults(refusing({0x1E}));
    openMainWindow(kCom, false);

    ASSERT_TRUE(waitFor([&] { return frame->isBusy(); }));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "a capture would keep the menu and the close button from the user";
    QAction* communications = menuTitle(0);
    clickMenuBar(communications);
    ASSERT_TRUE(waitFor([&] { return communications->menu()->isVisible(); }, 2000)) << "the menu opens while busy";
    communications->menu()->close();

    const std::string stopped =
        "Error reading field $1E - automatic reattempt stopped after 3 failed attempts in a row";
    ASSERT_TRUE(waitForStatus(stopped, 60000));
    ASSERT_TRUE(waitUntilIdle());
    std::vector<std::string> threeRefreshes;
    for (int i = 0; i < 3; ++i) threeRefreshes.insert(threeRefreshes.end(), kEstablishAndRead.begin(), kEstablishAndRead.end());
    EXPECT_EQ(heard(*model), threeRefreshes);
    QTest::qWait(1000);
    EXPECT_EQ(heard(*model), threeRefreshes) << "no request after the stop";
    EXPECT_EQ(statusText(), stopped);

    // The Exit item of the menu bar still closes the window.
    clickMenuBar(frame->menu()->findCommand(kCmdExit));
    ASSERT_TRUE(waitFor([&] { return frame->isClosed(); }, 5000));
}

// Values of the sensor last read are blanked as soon as the link is lost or
// another sensor is being connected, and stay blank when that fails.
TEST_F(ConnectionSupervisionTest, ValuesOfThePreviousSensorAreBlankedWhenTheLinkIsLostOrEstablishedAnew) {
    constexpr int kSilentPort = 22;
    auto silent = std::make_shared<simulator::SensorModel>();
    silent->setFaults(silentSensor());
    RestartableSensorPort silentPort(kSilentPort, silent);
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"another port is tried and fails",
         [&] {
             answers->answerDialog([&](QDialog& d) {
                 auto& dialog = dynamic_cast<PortSelectionDialog&>(d);
                 dialog.portList()->selectPort(kSilentPort);
                 dialog.ok();
                 return dialog.result();
             });
             answers->answerMessageBox([&](const uikit::MessageBoxQuestion&) {
                 EXPECT_EQ(shownValues(), std::vector<std::string>{}) << "while the other port is tried";
                 return platform::kIdCancel;
             });
             command(kCmdSelectPort);
             ASSERT_TRUE(waitForStatus("Can not establish communications with sensor", 30000));
         }},
        {"the link is lost",
         [&] {
             line.disconnect();
             platform::postToMainWindow(kLostLinkMessage);
             ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openMainWindow();
        ASSERT_FALSE(shownValues().empty());
        c.act();
        EXPECT_EQ(shownValues(), std::vector<std::string>{});
        frame.reset();
        device->closePort();
        device.reset();
        line.reconnect();
    }
}

// From the moment an attempt starts, the status line says that one runs, also
// while a silent sensor keeps it from ending for seconds.
TEST_F(ConnectionSupervisionTest, TheStatusLineShowsThatCommunicationsAreBeingEstablished) {
    model->setFaults(silentSensor());
    openMainWindow(kCom, false);
    ASSERT_TRUE(waitForStatus("Establish Communications"));
    EXPECT_TRUE(frame->isBusy());
    EXPECT_EQ(frame->linkState(), kLinkBringingOnline);
    EXPECT_EQ(frame->bringOnlineFailures(), 0) << "shown before the first attempt has ended";
}

}  // namespace
}  // namespace fieldsetup::testing

// The main window's connection supervision against sensors that go away, come
// back changed, stay silent or refuse a field: which results count, what the
// user is asked and shown, and that the user keeps control.
#include <QMenuBar>

#include <cstdio>

#include "field_setup_fixture.h"
#include "language/string_ids.h"
#include "output_setup_view.h"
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
        return waitFor([&] { return !frame->isBusy() && !frame->isHoldingBack() && !frame->isAwaitingResult(); });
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
                EXPECT_EQ(q.text, uikit::loadString(language::text::kCannotEstablishQuestion));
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
    EXPECT_TRUE(frame->isAwaitingResult()) << "shown before the first attempt has ended";
}

// A store the sensor refuses (Output 2 Setup, Apply) leaves the user on the
// view with the entries typed and the error, and the LED red; nothing is
// established anew. The next good Apply of the view ends it.
TEST_F(ConnectionSupervisionTest, ARefusedStoreLeavesTheUserOnTheViewWithItsEntriesAndTheError) {
    constexpr int kOutput2 = 2;
    openMainWindow();
    frame->statusPanel()->setText("");
    frame->whenIdle([&] { frame->selectView(kOutput2); });
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    auto* output2 = static_cast<OutputSetupView*>(frame->view(kOutput2));
    const std::array<const char*, sensorlink::kSetupEdits> typed = {"50.000", "500.000", "20", "4",
                                                                    "20",     "4.000",   "19.000"};
    const auto entries = [&] {
        std::vector<std::string> shown;
        for (int i = 0; i < sensorlink::kSetupEdits; ++i)
            shown.push_back(output2->edit(sensorlink::kEditsInCheckOrder[i])->text().toStdString());
        return shown;
    };
    for (int i = 0; i < sensorlink::kSetupEdits; ++i)
        output2->edit(sensorlink::kEditsInCheckOrder[i])->setText(typed[i]);
    const std::vector<std::string> typedEntries = entries();
    model->setFaults(refusing({0x44}));
    model->clearFramesReceived();
    output2->applyButton()->click();

    ASSERT_TRUE(waitForStatus("Error writing field $44"));
    ASSERT_TRUE(waitUntilIdle());
    QTest::qWait(1500);  // room for an establishment that must not come
    EXPECT_EQ(statusText(), "Error writing field $44");
    EXPECT_EQ(frame->currentView(), kOutput2);
    EXPECT_TRUE(output2->isVisible());
    EXPECT_EQ(entries(), typedEntries);
    EXPECT_EQ(frame->statusPanel()->ledState(), 0);
    const auto frames = heard(*model);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), "S44");
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "B"), 0) << "not established anew";
    EXPECT_EQ(model->eepromSaves(), 0);

    model->setFaults({});
    output2->edit(sensorlink::kEditsInCheckOrder[0])->setText("60.000");
    output2->applyButton()->click();
    ASSERT_TRUE(waitForStatus("Apply complete: 9 fields written and stored")) << statusText();
    EXPECT_EQ(frame->statusPanel()->ledState(), 1);
    EXPECT_EQ(model->eepromSaves(), 1);
}

// A view whose refresh fails is read again after each re-establishing, and
// the re-attempt stops at its own third failure in a row: the good refresh
// of another view does not start its count afresh.
TEST_F(ConnectionSupervisionTest, AFailingViewIsReadAgainAfterReestablishingUntilItsThirdFailure) {
    constexpr int kOutput2 = 2;
    openMainWindow();
    model->setFaults(refusing({0x0D}));  // read by Output 2 Setup only
    model->clearFramesReceived();
    frame->whenIdle([&] { frame->selectView(kOutput2); });
    const std::string stopped =
        "Error reading field $0D - automatic reattempt stopped after 3 failed attempts in a row";
    ASSERT_TRUE(waitForStatus(stopped, 60000));
    ASSERT_TRUE(waitUntilIdle());
    const std::vector<std::string> refresh{"G1D", "G16", "G0D"};
    std::vector<std::string> expected = refresh;
    for (int again = 0; again < 2; ++again) {
        expected.insert(expected.end(), {"B", "S41"});
        expected.insert(expected.end(), refresh.begin(), refresh.end());
    }
    EXPECT_EQ(heard(*model), expected);
    EXPECT_EQ(frame->currentView(), kOutput2);
    QTest::qWait(1000);
    EXPECT_EQ(heard(*model), expected) << "no request after the stop";
}

}  // namespace
}  // namespace fieldsetup::testing

// The connection supervisor on its own, with a window that only records what
// it is told, over the in-process simulated sensor: what establishing sends
// and shows, which view is read after it, what a failed write leaves alone,
// and that a close ends whatever becomes of its power cycle.
#include "connection_supervisor.h"

#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "field_setup_fixture.h"
#include "platform/main_window_poster.h"

namespace fieldsetup::testing {
namespace {

using Reattempt = ConnectionSupervisor::Reattempt;

// Records what the supervisor tells the window and hands the messages the
// supervisor posts back to it, as the main window does.
class RecordingWindow : public QObject, public ConnectionSupervisor::Window {
public:
    void setBusy(bool on) override { busy = on; }
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void showLed(int state) override { led = state; }
    void showPort(int) override {}
    void showPortActivity(PortActivity) override {}
    void forgetViewValues() override { ++forgets; }
    void showViewAfterEstablishing(SensorView* failing) override { shown.push_back(failing); }
    void finishClose() override { closed = true; }
    QWidget* dialogOwner() override { return nullptr; }

    // Turns each posted message event into a call on the supervisor, handed to router.whenIdle
    // instead of being made at once. Events that are not MessageEvent go to QObject::event
    // unchanged.
    bool event(QEvent* e) override {
        const auto* m = uikit::MessageEvent::from(e);
        if (m == nullptr) return QObject::event(e);
        // The message fields are copied into locals and captured by value, because the lambda may
        // run after this event has been delivered and e is gone.
        const unsigned message = m->message;
        const uintptr_t wParam = m->wParam;
        const intptr_t lParam = m->lParam;
        router.whenIdle([this, message, wParam, lParam] {
            if (message == kLostLinkMessage) supervisor->onLostLink(wParam);
            if (message == uikit::kWmClose) supervisor->onCloseMessage();
            // The same command both starts an establish the user asked for and one the supervisor
            // posted itself; only an lParam of kAutomaticReattempt marks it as the re-attempt.
            if (message == uikit::kWmCommand && wParam == kCmdEstablishCommunications) {
                if (lParam == kAutomaticReattempt)
                    supervisor->establishToReattempt();
                else
                    supervisor->establishOnRequest();
            }
        });
        // Every message event is reported as handled, including one that matches none of the three
        // cases and so does nothing.
        return true;
    }

    RequestRouter router;
    // Set in SetUp, and again in the close test for each new supervisor; the deferred calls in
    // event() reach the supervisor through it.
    ConnectionSupervisor* supervisor = nullptr;
    bool busy = false;
    // A value of -1 means showLed was never called.
    int led = -1;
    int forgets = 0;
    bool closed = false;
    std::vector<std::string> statuses;
    std::vector<SensorView*> shown;
};

class ConnectionSupervisorTest : public FieldSetupTest {
protected:
    void SetUp() override {
        FieldSetupTest::SetUp();
        openDevice();
        // openDevice runs first because the supervisor takes *device. The window goes in twice: as
        // the Window it tells, and as the QObject that its posted messages reach.
        supervisor = std::make_unique<ConnectionSupervisor>(window, &window, *device, window.router, demoCopy());
        window.supervisor = supervisor.get();
    }
    void TearDown() override {
        // The supervisor goes before the base fixture's teardown, since it holds a reference to
        // the fixture's device.
        supervisor.reset();
        FieldSetupTest::TearDown();
    }

    // Established as the user asks for it, and nothing left running.
    void establish() {
        supervisor->establishOnRequest();
        // Waiting for both conditions means the view has been shown and no request of the router
        // is left running when the test goes on.
        ASSERT_TRUE(waitFor([&] { return !window.shown.empty() && !window.router.isAwaitingResult(); }));
    }
    // A view, by its address: the supervisor only hands it back to the window.
    static SensorView* viewAt(const int& place) {
        return reinterpret_cast<SensorView*>(const_cast<int*>(&place));
    }

    RecordingWindow window;
    std::unique_ptr<ConnectionSupervisor> supervisor;
};

TEST_F(ConnectionSupervisorTest, EstablishingBringsTheSensorOnlineReleasesItAndShowsTheFirstView) {
    supervisor->establishOnRequest();
    // These first checks come straight after the call, with no waiting. Busy, the forgotten values
    // and the bringing-online state are therefore set before any reply arrives.
    EXPECT_TRUE(window.busy);
    EXPECT_EQ(window.forgets, 1) << "the values of the sensor that was there go first";
    EXPECT_EQ(supervisor->linkState(), kLinkBringingOnline);
    ASSERT_TRUE(waitFor([&] { return !window.shown.empty(); }));
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"B", "S41"}));
    EXPECT_EQ(window.statuses,
              (std::vector<std::string>{"Establish Communications", "Communications established with sensor"}));
    EXPECT_EQ(window.shown, std::vector<SensorView*>{nullptr}) << "no view asked for it: the first view";
    EXPECT_FALSE(window.busy);
    // An LED state of 1 follows a successful establish; the factory-command test expects 0 after a
    // refused write.
    EXPECT_EQ(window.led, 1);
    EXPECT_EQ(supervisor->linkState(), kLinkIdle);
}

// A view whose refresh failed is the one shown after the re-attempt; a
// failed write re-establishes nothing; three failures of one view in a row
// stop the re-attempt, whatever other views did meanwhile.
TEST_F(ConnectionSupervisorTest, AFailedRefreshIsReadAgainAfterEstablishingAndAFailedWriteIsNot) {
    establish();
    // Two locals at different addresses give viewAt two distinct views; their values are never
    // read.
    const int output2 = 0, information = 0;
    // Clearing the frames means the emptiness check below sees only what the failed write led to.
    model->clearFramesReceived();
    EXPECT_EQ(supervisor->reattemptAfterFailure(viewAt(output2), true), Reattempt::KeptOnView);
    // The wait gives a posted establish time to reach the sensor if one had been posted.
    QTest::qWait(300);
    EXPECT_TRUE(heard(*model).empty()) << "a failed write leaves the sensor alone";
    EXPECT_EQ(supervisor->failedRefreshes(viewAt(output2)), 0);

    // output2 fails twice, and each failure posts an establish that shows output2. A success of
    // information in between leaves output2's count alone, so the third failure makes it 3 and
    // stops.
    for (int failure = 1; failure <= 2; ++failure) {
        SCOPED_TRACE(failure);
        window.shown.clear();
        EXPECT_EQ(supervisor->reattemptAfterFailure(viewAt(output2), false), Reattempt::Posted);
        ASSERT_TRUE(waitFor([&] { return !window.shown.empty() && !window.router.isAwaitingResult(); }));
        EXPECT_EQ(window.shown, std::vector<SensorView*>{viewAt(output2)});
        supervisor->sequenceSucceeded(viewAt(information));
    }
    EXPECT_EQ(supervisor->reattemptAfterFailure(viewAt(output2), false), Reattempt::Stopped);
    EXPECT_EQ(supervisor->failedRefreshes(viewAt(output2)), 3);

    // The user's establish resets the counts at once, before any reply.
    supervisor->establishOnRequest();  // the user's: every count starts afresh
    EXPECT_EQ(supervisor->failedRefreshes(viewAt(output2)), 0);
    supervisor->setAutoReattempt(0);
    EXPECT_EQ(supervisor->reattemptAfterFailure(viewAt(output2), false), Reattempt::Off);
}

// After parameter writes a close cycles the sensor's power first; whatever
// becomes of that request, the close ends.
TEST_F(ConnectionSupervisorTest, ACloseEndsWhateverBecomesOfItsPowerCycle) {
    const struct {
        const char* name;
        bool parametersWritten;
        std::function<void()> meanwhile;
        // A value of -1 leaves the number of power cycles unchecked, for the cases where the cycle
        // is cut short.
        int powerCycles;
    } cases[] = {
        {"nothing written", false, nullptr, 0},
        {"answered", true, nullptr, 1},
        {"the line is found lost during the cycle", true,
         [] { platform::postToMainWindow(kLostLinkMessage); }, -1},
        {"the port is closed under it", true, [this] { device->closePort(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new supervisor. The port is reopened first if the previous case closed
        // it, and openPort reports success as 1.
        supervisor.reset();
        if (!device->isPortOpen()) {
            ASSERT_EQ(device->openPort(comPortPath(kCom), 0, 1), 1);
        }
        window.closed = false;
        supervisor = std::make_unique<ConnectionSupervisor>(window, &window, *device, window.router, demoCopy());
        window.supervisor = supervisor.get();
        if (c.parametersWritten) supervisor->markParametersWritten();
        const int cycles = model->powerCycles();
        uikit::postMessage(&window, uikit::kWmClose);
        if (c.meanwhile) {
            // Waiting for the closing state makes the lost link or the port closing happen while
            // the power cycle is under way.
            ASSERT_TRUE(waitFor([&] { return supervisor->linkState() == kLinkClosing; }));
            c.meanwhile();
        }
        ASSERT_TRUE(waitFor([&] { return window.closed; }, 20000));
        EXPECT_FALSE(window.busy);
        if (c.powerCycles >= 0) {
            EXPECT_EQ(model->powerCycles(), cycles + c.powerCycles);
        }
        // A second close message finds the close done.
        uikit::postMessage(&window, uikit::kWmClose);
        QTest::qWait(50);
        EXPECT_TRUE(window.closed);
    }
}

TEST_F(ConnectionSupervisorTest, TheFactoryCommandsEndTheirStatesAndTheResetEstablishesAnew) {
    establish();
    const struct {
        const char* name;
        LinkState state;
        sensorlink::FactoryCommandWrite command;
        std::set<uint8_t> refused;
        std::vector<std::string> heardAfter;
        std::string lastStatus;
    } cases[] = {
        {"store", kLinkStoringFactoryDefaults, sensorlink::kStoreAsFactoryDefaults, {}, {"S42"},
         "Communications Complete"},
        {"store refused", kLinkStoringFactoryDefaults, sensorlink::kStoreAsFactoryDefaults, {0x42}, {"S42"},
         "Error writing field $42"},
        {"reset", kLinkResettingFactoryDefaults, sensorlink::kResetToFactoryDefaults, {}, {"S43", "B", "S41"},
         "Communications established with sensor"},
        {"reset refused", kLinkResettingFactoryDefaults, sensorlink::kResetToFactoryDefaults, {0x43}, {"S43"},
         "Error writing field $43"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator::FaultSettings faults;
        faults.refusedFields = c.refused;
        model->setFaults(faults);
        model->clearFramesReceived();
        window.statuses.clear();
        supervisor->writeFactoryCommand(c.state, c.command);
        EXPECT_EQ(supervisor->linkState(), c.state);
        EXPECT_TRUE(window.busy);
        ASSERT_TRUE(waitFor([&] {
            return !window.statuses.empty() && window.statuses.back() == c.lastStatus &&
                   !window.router.isAwaitingResult() && !window.router.isHoldingBack();
        }));
        EXPECT_EQ(heard(*model), c.heardAfter);
        EXPECT_EQ(supervisor->linkState(), kLinkIdle);
        EXPECT_FALSE(window.busy);
        EXPECT_EQ(window.led, c.refused.empty() ? 1 : 0);
    }
}

}  // namespace
}  // namespace fieldsetup::testing

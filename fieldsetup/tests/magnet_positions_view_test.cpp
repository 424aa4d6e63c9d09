// The magnet positions view on the real main window with the in-process
// simulated sensor: what each magnet shows, the continuous readings with
// their trend, and every way the readings end (the user, leaving the view,
// a lost line, a silent sensor, the program closing).
#include <QCheckBox>

#include "field_setup_fixture.h"
#include "magnet_positions_view.h"
#include "sensor_info_view.h"
#include "sensorlink/field_catalogue.h"

namespace fieldsetup::testing {
namespace {

namespace f = sensorlink::field;
constexpr int kMagnetView = 3;
constexpr int kCommunicationsLogView = 4;
constexpr uint8_t kOutput2Configuration = f::kConfiguration + f::kOutput2Offset;

class MagnetPositionsViewTest : public FieldSetupTest {
protected:
    MagnetPositionsView* magnets() const { return static_cast<MagnetPositionsView*>(frame->view(kMagnetView)); }
    std::string box1() const { return magnets()->magnet1Box()->text().toStdString(); }
    std::string box2() const { return magnets()->magnet2Box()->text().toStdString(); }
    std::string label(int id) const {
        return static_cast<QLabel*>(magnets()->control(id))->text().toStdString();
    }
    // Nothing of the window or the view runs or is awaited.
    bool waitUntilIdle() {
        return waitFor([&] {
            return !frame->isBusy() && !frame->isHoldingBack() && !frame->isAwaitingResult() && !magnets()->isReading();
        });
    }
    // Shows the view (one refresh) and waits for the refresh to end.
    void enterView() {
        frame->selectView(kMagnetView);
        ASSERT_TRUE(waitUntilIdle());
    }
    void refresh() {
        command(kCmdRefresh);
        ASSERT_TRUE(waitFor([&] { return magnets()->isReading(); }));
        ASSERT_TRUE(waitUntilIdle());
    }
    // Switches continuous update on and waits for `cycles` cycles.
    void startContinuous(int cycles = 2) {
        magnets()->continuousBox()->click();
        ASSERT_TRUE(magnets()->isContinuous());
        const int from = magnets()->completedCycles();
        ASSERT_TRUE(waitFor([&] { return magnets()->completedCycles() >= from + cycles; }));
    }
    // The requests heard since the sensor's record was last cleared.
    std::vector<std::string> heardNow() const { return heard(*model); }
};

TEST_F(MagnetPositionsViewTest, ARefreshShowsTheMagnetsTheOutputsUseAndStarsForTheOthers) {
    openMainWindow();
    enterView();
    EXPECT_EQ(magnets()->magnet1Box()->backColour(), QColor(0, 0, 0));
    EXPECT_EQ(magnets()->magnet1Box()->foreColour(), QColor(0, 255, 0));
    EXPECT_EQ(magnets()->magnet2Box()->backColour(), QColor(0, 0, 0));
    EXPECT_EQ(magnets()->magnet2Box()->foreColour(), QColor(255, 255, 0));
    EXPECT_EQ(magnets()->magnet1Box()->font().pointSize(), 32);
    EXPECT_EQ(label(MagnetPositionsView::kMagnet1LabelId), "Magnet 1 Position Relative To Flange (mm)");
    EXPECT_EQ(magnets()->continuousBox()->text().toStdString(), "Continuous Update");
    EXPECT_FALSE(magnets()->trendPlot()->isVisible()) << "the trend belongs to continuous update";

    const struct {
        const char* name;
        int32_t output1, output2;
        int command;  // the length unit
        int32_t magnet1, magnet2;
        const char* shown1;
        const char* shown2;
    } cases[] = {
        {"output 1 on magnet 1, output 2 inactive", 0x00010101, 0x00020000, kCmdMillimetres, 254000, 750000,
         "254.0000", "****"},
        {"in inches", 0x00010101, 0x00020102, kCmdInches, 254000, -25400, "10.0000", "-1.0000"},
        {"both outputs on magnet 2", 0x00010102, 0x00020102, kCmdMillimetres, 1000, 123456, "****", "123.4560"},
        {"no output names a magnet", 0x00010100, 0x00020203, kCmdMillimetres, 1000, 2000, "****", "****"},
        {"velocity of magnet 1 on output 2", 0x00010000, 0x00020201, kCmdMillimetres, 0, 2000, "0.0000", "****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setField(f::kConfiguration, c.output1);
        model->setField(kOutput2Configuration, c.output2);
        model->setMagnetPosition(1, c.magnet1);
        model->setMagnetPosition(2, c.magnet2);
        command(c.command);
        const char* unit = c.command == kCmdInches ? "(in)" : "(mm)";
        ASSERT_TRUE(waitFor([&] { return label(MagnetPositionsView::kMagnet2LabelId).ends_with(unit); }));
        ASSERT_TRUE(waitUntilIdle());  // a change of unit reads the view again
        model->clearFramesReceived();
        refresh();
        EXPECT_EQ(heardNow(), (std::vector<std::string>{"G0A", "G16", "G49", "G4A"}));
        EXPECT_EQ(box1(), c.shown1);
        EXPECT_EQ(box2(), c.shown2);
        EXPECT_EQ(statusText(), "Communications Complete");
    }
}

TEST_F(MagnetPositionsViewTest, AFailedPositionReadShowsNoNumberAndAFailedConfigurationReadEndsTheRefresh) {
    openMainWindow();
    command(kCmdToggleAutoReattempt);  // the failure stays on screen
    ASSERT_TRUE(waitFor([&] { return frame->autoReattempt() == 0; }));
    enterView();
    ASSERT_EQ(box1(), "250.0000");
    ASSERT_EQ(box2(), "750.0000");

    const struct {
        const char* name;
        uint8_t refused;
        std::vector<std::string> heard;
        const char* shown1;
        const char* shown2;
        const char* status;
    } cases[] = {
        {"magnet 1", f::kMagnet1Position, {"G0A", "G16", "G49", "G4A"}, "----", "750.0000",
         "Error reading field $49"},
        {"output 2 configuration", kOutput2Configuration, {"G0A", "G16"}, "----", "750.0000",
         "Error reading field $16"},
        {"output 1 configuration", f::kConfiguration, {"G0A"}, "----", "750.0000", "Error reading field $0A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator::FaultSettings faults;
        faults.refusedFields = {c.refused};
        model->setFaults(faults);
        model->clearFramesReceived();
        refresh();
        EXPECT_EQ(heardNow(), c.heard);
        EXPECT_EQ(box1(), c.shown1);
        EXPECT_EQ(box2(), c.shown2);
        EXPECT_EQ(statusText(), c.status);
    }
}

// Cycles that take longer than the timer's period (a slow reply) do not
// overlap: the sensor hears the two positions in turn and nothing else.
TEST_F(MagnetPositionsViewTest, ContinuousUpdateReadsThePositionsInTurnAndTracksTheSpreadOfAMovingMagnet) {
    openMainWindow();
    enterView();
    simulator::FaultSettings slow;
    slow.replyDelayMs = 200;  // within the reply time of 250 ms
    slow.delayedFields = {f::kMagnet1Position};
    model->setFaults(slow);
    model->clearFramesReceived();
    startContinuous();
    EXPECT_TRUE(magnets()->continuousBox()->isChecked());
    EXPECT_TRUE(magnets()->trendPlot()->isVisible());

    model->setMagnetPosition(1, 251500);
    ASSERT_TRUE(waitFor([&] { return box1() == "251.5000"; }));
    model->setMagnetPosition(1, 249750);
    ASSERT_TRUE(waitFor([&] { return box1() == "249.7500"; }));
    ASSERT_TRUE(waitFor([&] { return magnets()->trend().readings().size() >= 4; }));
    EXPECT_EQ(magnets()->trendPlot()->spreadText(1).toStdString(), "Magnet 1 spread (60 s): 1.7500 mm");
    EXPECT_EQ(magnets()->trendPlot()->spreadText(2).toStdString(), "Magnet 2 spread (60 s): 0.0000 mm");

    magnets()->continuousBox()->click();
    EXPECT_FALSE(magnets()->isContinuous());
    EXPECT_FALSE(magnets()->continuousBox()->isChecked());
    ASSERT_TRUE(waitUntilIdle());
    const auto heardWhileContinuous = heardNow();
    ASSERT_GE(heardWhileContinuous.size(), 8u);
    for (std::size_t i = 0; i < heardWhileContinuous.size(); ++i)
        ASSERT_EQ(heardWhileContinuous[i], i % 2 == 0 ? "G49" : "G4A") << "request " << i;
    QTest::qWait(1000);
    EXPECT_EQ(heardNow(), heardWhileContinuous) << "no reading after the stop";

    // The spread of the minute read so far, in the unit now chosen.
    command(kCmdInches);
    ASSERT_TRUE(waitFor([&] { return box1() == "9.8327"; }));  // 249.75 mm
    EXPECT_EQ(magnets()->trendPlot()->spreadText(1).toStdString(), "Magnet 1 spread (60 s): 0.0689 in");
}

// Leaving the view while a reading is under way (its reply delayed) stops
// the readings; the reading's late result is taken for no step of the view
// shown next, which reads what it reads as if nothing had been under way.
TEST_F(MagnetPositionsViewTest, LeavingTheViewStopsTheReadingsAndALateReadingReachesNoOtherView) {
    openMainWindow();
    const struct {
        const char* name;
        int nextView;
        std::vector<std::string> heardAfterLeaving;
    } cases[] = {
        {"to the sensor information", 0, {"G49", "G1D", "G0A", "G16", "G19", "G47", "G1A", "G1B", "G1C", "G1E"}},
        {"to the communications log", kCommunicationsLogView, {"G49"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setFaults({});
        enterView();
        startContinuous(1);
        simulator::FaultSettings slow;
        slow.replyDelayMs = 200;
        slow.delayedFields = {f::kMagnet1Position};
        model->setFaults(slow);
        model->clearFramesReceived();
        ASSERT_TRUE(waitFor([&] { return !heardNow().empty() && heardNow().back() == "G49"; }));
        frame->statusPanel()->setText("");
        frame->selectView(c.nextView);
        EXPECT_FALSE(magnets()->isContinuous());
        EXPECT_FALSE(magnets()->continuousBox()->isChecked());
        EXPECT_FALSE(magnets()->isReading());
        if (c.nextView == kCommunicationsLogView) {
            EXPECT_FALSE(frame->isAwaitingResult()) << "the reading under way is no longer the window's to hand on";
        }
        if (c.nextView == 0) {
            ASSERT_TRUE(waitForStatus("Communications Complete"));
            const auto* info = static_cast<SensorInfoView*>(frame->view(0));
            EXPECT_EQ(info->sensorList()->item(0, 1)->text().toStdString(),
                      std::to_string(model->field(f::kSerialNumber)));
        }
        QTest::qWait(1000);  // the delayed reply has long come
        EXPECT_EQ(heardNow(), c.heardAfterLeaving);
        if (c.nextView != 0) {
            EXPECT_EQ(statusText(), "") << "the late result changed nothing";
        }
        EXPECT_EQ(frame->currentView(), c.nextView);
    }
}

// The device finds the line gone at its next write and tells the window,
// which reopens the port: the readings have ended by then and do not start
// again with the link.
TEST_F(MagnetPositionsViewTest, ALostLinkDuringContinuousReadingsEndsThem) {
    openMainWindow();
    enterView();
    startContinuous();
    ASSERT_NE(box1(), "****");
    line.disconnect();
    ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
    EXPECT_FALSE(magnets()->isContinuous());
    EXPECT_FALSE(magnets()->continuousBox()->isChecked());
    EXPECT_EQ(box1(), "****");
    EXPECT_EQ(box2(), "****");
    EXPECT_TRUE(magnets()->trend().readings().empty());

    model->clearFramesReceived();
    line.reconnect();
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    EXPECT_EQ(frame->currentView(), 0);
    QTest::qWait(1000);
    for (const auto& request : heardNow()) EXPECT_TRUE(request != "G49" && request != "G4A") << request;
}

// Positions that the sensor does not give show no number, and the status
// line and the LED name the reads that failed; the readings go on (nothing
// asks for communications to be established again) and show the positions
// as soon as the sensor answers again.
TEST_F(MagnetPositionsViewTest, ContinuousUpdateGoesOnThroughFailedReadsAndRecovers) {
    openMainWindow();
    ASSERT_EQ(frame->autoReattempt(), 1);
    enterView();
    startContinuous();
    simulator::FaultSettings silent;
    silent.silent = true;
    simulator::FaultSettings magnet2Unanswered;
    magnet2Unanswered.silentFields = {f::kMagnet2Position};
    simulator::FaultSettings magnet1Refused;
    magnet1Refused.refusedFields = {f::kMagnet1Position};
    const struct {
        const char* name;
        const simulator::FaultSettings& faults;
        const char* shown1;
        const char* shown2;
        const char* status;
    } cases[] = {
        {"a silent sensor", silent, "----", "----", "Error reading field $49, Error reading field $4A"},
        {"magnet 2 unanswered", magnet2Unanswered, "250.0000", "----", "Error reading field $4A"},
        {"magnet 1 refused", magnet1Refused, "----", "750.0000", "Error reading field $49"},
    };
    // An unanswered read costs the device's wait for a late reply (2.5 s).
    constexpr int kTwoSilentCyclesMs = 30000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setFaults(c.faults);
        ASSERT_TRUE(waitFor([&] { return box1() == c.shown1 && box2() == c.shown2 && statusText() == c.status; },
                            kTwoSilentCyclesMs));
        const int cycles = magnets()->completedCycles();
        ASSERT_TRUE(waitFor([&] { return magnets()->completedCycles() >= cycles + 2; }, kTwoSilentCyclesMs));
        EXPECT_EQ(box1(), c.shown1);
        EXPECT_EQ(box2(), c.shown2);
        EXPECT_EQ(statusText(), c.status);
        EXPECT_TRUE(frame->statusPanel()->isBlinking());
        EXPECT_TRUE(magnets()->isContinuous());
        EXPECT_EQ(frame->linkState(), kLinkIdle);

        model->setFaults({});
        ASSERT_TRUE(waitFor([&] {
            return box1() == "250.0000" && box2() == "750.0000" && statusText() == "Communications Complete";
        }));
        EXPECT_EQ(frame->statusPanel()->ledState(), 1);
        EXPECT_TRUE(magnets()->isContinuous());
        EXPECT_EQ(frame->currentView(), kMagnetView);
    }
}

// Closing after a parameter write cycles the sensor's power and waits for
// that result: the readings must not take the line from it.
TEST_F(MagnetPositionsViewTest, ClosingDuringContinuousReadingsStillCyclesThePower) {
    openMainWindow();
    enterView();
    startContinuous();
    frame->markParametersWritten();
    const int cyclesBefore = model->powerCycles();
    // Between two cycles, so that the next tick comes while the power cycle runs.
    ASSERT_TRUE(waitFor([&] { return !magnets()->isReading(); }));
    command(kCmdExit);
    ASSERT_TRUE(waitFor([&] { return frame->isClosed(); }, 20000));
    EXPECT_EQ(model->powerCycles(), cyclesBefore + 1);
    EXPECT_FALSE(magnets()->isContinuous());
}

}  // namespace
}  // namespace fieldsetup::testing

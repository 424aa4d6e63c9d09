// The sensor information view: decoding of the nine fields and a read failure.
#include "sensor_info_view.h"

#include "field_setup_fixture.h"

namespace fieldsetup::testing {
namespace {

// Reads one table cell as a std::string so that it compares directly with string literals.
std::string cell(QTableWidget* list, int row, int column) { return list->item(row, column)->text().toStdString(); }

class SensorInfoViewTest : public FieldSetupTest {
protected:
    // The sensor information view is view 0 of the main frame.
    SensorInfoView* info() const { return static_cast<SensorInfoView*>(frame->view(0)); }
    // Column 1 of each list holds the value and column 2 the unit.
    std::string output(int row) const { return cell(info()->outputList(), row, 1); }
    std::string sensor(int row, int column = 1) const { return cell(info()->sensorList(), row, column); }
    // Gives the sensor these field values and refreshes the view.
    void refreshWith(std::initializer_list<std::pair<uint8_t, int32_t>> fields) {
        for (const auto& [field, value] : fields) model->setField(field, value);
        // Clearing the status first makes waitForStatus match the text of this refresh rather than
        // one left by an earlier read.
        frame->statusPanel()->setText("");
        command(kCmdRefresh);
        ASSERT_TRUE(waitForStatus("Communications Complete"));
    }
};

TEST_F(SensorInfoViewTest, TheListsHaveTheirHeadingsRowsAndUnits) {
    openMainWindow();
    for (QTableWidget* list : {info()->outputList(), info()->sensorList()}) {
        ASSERT_EQ(list->columnCount(), 3);
        EXPECT_EQ(list->horizontalHeaderItem(0)->text().toStdString(), "Data Item");
        EXPECT_EQ(list->horizontalHeaderItem(1)->text().toStdString(), "Value");
        EXPECT_EQ(list->horizontalHeaderItem(2)->text().toStdString(), "Unit");
    }
    EXPECT_EQ(info()->outputList()->rowCount(), 4);
    EXPECT_EQ(info()->sensorList()->rowCount(), 8);
    EXPECT_EQ(cell(info()->outputList(), 3, 0), "Output 2 Configuration");
    EXPECT_EQ(sensor(7, 0), "Charge Pump Stages");
    EXPECT_EQ(dynamic_cast<QLabel*>(info()->control(SensorInfoView::kOutputTitleId))->text().toStdString(),
              "Output Configuration");
    EXPECT_EQ(dynamic_cast<QLabel*>(info()->control(SensorInfoView::kSensorTitleId))->text().toStdString(),
              "Sensor Configuration");
    // Units of the eight sensor rows in millimetre mode; rows 2 and 6 turn to "in" after
    // kCmdInches in the next test.
    const std::vector<std::string> units{"", "", "mm", "hexadecimal", "uS/in (m/s)", "hexadecimal", "mm", ""};
    for (int r = 0; r < 8; ++r) EXPECT_EQ(sensor(r, 2), units[r]) << r;
    // The default sensor of the simulator.
    EXPECT_EQ(output(0), "Current (20mA)");
    EXPECT_EQ(output(1), "Position - Magnet 1");
    EXPECT_EQ(output(2), "Current (20mA)");
    EXPECT_EQ(sensor(0), "123456");
    EXPECT_EQ(sensor(1), "203");
    EXPECT_EQ(sensor(2), "1000.0");
    EXPECT_EQ(sensor(7), "1 Stage");
    // After a complete read, the view's step counter stands at kSteps.
    EXPECT_EQ(info()->currentStep(), SensorInfoView::kSteps);
}

TEST_F(SensorInfoViewTest, FieldValuesAreDecodedAsTheUserReadsThem) {
    openMainWindow();
    // Each pair is a field number and the value the simulator gives it before the refresh.
    refreshWith({{0x1B, 283000}, {0x1D, 0x00408000}, {0x0A, 0x0000}, {0x16, 0x0102}});
    EXPECT_EQ(sensor(3), "45178");
    // The expected text matches 283000 / 100 = 2830.00 in parentheses, with 25400 / 2830 ≈ 8.97527
    // before it.
    EXPECT_EQ(sensor(4), "8.97527 (2830.00)");
    EXPECT_EQ(sensor(7), "3 Stages");
    EXPECT_EQ(output(0), "None");
    EXPECT_EQ(output(2), "Voltage, Bipolar (+/- 10 VDC)");
    EXPECT_EQ(output(1), "Inactive");
    EXPECT_EQ(output(3), "Position - Magnet 2");

    refreshWith({{0x1B, 0}, {0x1D, 0x00004100}, {0x0A, 0x0203}, {0x16, 0x0401}, {0x1C, 2000}});
    EXPECT_EQ(sensor(4), "inf (0.00)") << "a gradient of 0 is no failure";
    EXPECT_EQ(sensor(7), "") << "charge pump byte 0x41 has no text";
    EXPECT_EQ(output(1), "Velocity With Direction - Unknown Magnet");
    EXPECT_EQ(output(3), "Inactive - Magnet 1");
    // Field 0x1C = 2000 is shown as four upper-case hex digits, and 2000 is 0x07D0.
    EXPECT_EQ(sensor(5), "07D0");

    command(kCmdInches);
    refreshWith({{0x1A, 1000}, {0x1E, 25400}});
    // 1000 mm / 25.4 = 39.37, shown to one decimal as 39.4.
    EXPECT_EQ(sensor(2), "39.4");
    EXPECT_EQ(sensor(2, 2), "in");
    // 25400 in field 0x1E comes out as 1.000 in, shown to three decimals.
    EXPECT_EQ(sensor(6), "1.000");
    EXPECT_EQ(sensor(6, 2), "in");
}

TEST_F(SensorInfoViewTest, AReadFailureStopsAtItsStepAndNamesTheField) {
    openMainWindow();
    command(kCmdToggleAutoReattempt);  // no re-establishing after the failure
    simulator::FaultSettings refuse;
    // The simulator refuses field 0x47, so that read fails, and the status names the field in hex
    // after a $.
    refuse.refusedFields = {0x47};
    model->setFaults(refuse);
    // Field 0x19 is given a known value so that row 0 shows it was read before the failing step.
    model->setField(0x19, 4711);
    command(kCmdRefresh);
    ASSERT_TRUE(waitForStatus("Error reading field $47"));
    // The failure leaves the view at step 4. The four output rows and sensor row 0 were read
    // before it, and sensor rows 1 to 6 stay empty.
    EXPECT_EQ(info()->currentStep(), 4);
    EXPECT_EQ(sensor(0), "4711");
    for (int r = 0; r < 4; ++r) EXPECT_FALSE(output(r).empty()) << r;
    for (int r = 1; r < 7; ++r) EXPECT_EQ(sensor(r), "") << r;
    EXPECT_FALSE(frame->isBusy());
    EXPECT_TRUE(frame->statusPanel()->isBlinking());
    // The pause gives any re-establishing time to begin; the link must still be idle afterwards.
    QTest::qWait(300);
    EXPECT_EQ(frame->linkState(), kLinkIdle) << "automatic re-attempt is off";
}

TEST_F(SensorInfoViewTest, AReadFailureReestablishesWhenAutomaticReattemptIsOn) {
    openMainWindow();
    simulator::FaultSettings refuse;
    refuse.refusedFields = {0x1C};
    model->setFaults(refuse);
    command(kCmdRefresh);
    // With the fault in force, the failed read makes the frame bring the link online again.
    // Clearing the faults then lets that attempt and the refresh complete.
    ASSERT_TRUE(waitFor([&] { return frame->linkState() == kLinkBringingOnline; }));
    model->setFaults({});
    ASSERT_TRUE(waitForStatus("Communications Complete"));
}

}  // namespace
}  // namespace fieldsetup::testing

// "Apply Changes" writes only what the user changed, or the exact value it
// read: a value the view shows rounded (an error output at the DAC's top
// count, a length in inches) is never written back rounded. Each view's
// Apply on an in-process simulated sensor, with one other entry changed;
// the Sets the sensor heard carry the values read for every field the user
// left.
#include <array>

#include "dac_calibration_view.h"
#include "factory_params_view.h"
#include "field_setup_fixture.h"
#include "output_setup_view.h"
#include "sensorlink/wire_protocol.h"

namespace fieldsetup::testing {
namespace {

using Frame = std::vector<uint8_t>;
using Sets = std::vector<std::pair<uint8_t, int32_t>>;

constexpr int kOutput1View = 1;
constexpr int kFactoryParamsView = 5;
constexpr int kDacCalibrationView = 6;

class ApplyKeepsReadValuesTest : public FieldSetupTest {
protected:
    // The main window showing `view`, read in full.
    void openView(int view) {
        openMainWindow();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->statusPanel()->setText("");
        frame->whenIdle([this, view] { frame->selectView(view); });
        ASSERT_TRUE(waitForStatus("Communications Complete"));
        ASSERT_TRUE(waitFor([&] { return !frame->isBusy(); }));
    }
    void apply(QPushButton* button) {
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_TRUE(waitFor([&] { return statusText().rfind("Apply complete: ", 0) == 0; })) << statusText();
    }
    // The sensor heard the Sets of `sets` in this order, with these values,
    // then the store.
    void expectSets(const Sets& sets) {
        const std::vector<Frame> frames = model->framesReceived();
        ASSERT_GT(frames.size(), sets.size());
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const auto request = sensorlink::setRequest(sets[i].first, sets[i].second);
            EXPECT_EQ(frames[i], Frame(request.begin(), request.end()))
                << "write " << i << ": field " << std::hex << int(sets[i].first) << " value " << sets[i].second;
        }
        EXPECT_EQ(heard(*model)[sets.size()], "S44");
        for (const auto& [field, value] : sets)
            EXPECT_EQ(model->userSpaceField(field), value) << "stored: field " << std::hex << int(field);
    }
};

TEST_F(ApplyKeepsReadValuesTest, OutputSetupWritesAnErrorOutputShownRoundedAsItWasRead) {
    // 0xFFFF of 4-20 mA is 19.99976 mA, shown as 20.000 mA, which would be
    // 0x10000 if written back.
    model->setStoredField(0x09, 0x0000FFFF);
    openView(kOutput1View);
    auto* view = static_cast<OutputSetupView*>(frame->view(kOutput1View));
    ASSERT_EQ(view->edit(sensorlink::SetupControl::ErrorHigh)->text().toStdString(), "20.000");
    view->edit(sensorlink::SetupControl::ErrorLow)->setText("5");
    answers->answerMessageBox(platform::kIdYes);  // the other error output lies within the range
    apply(view->applyButton());
    // The simulated sensor's output 1 as read, but the error output low:
    // 5 mA is 4096 of the 16000 uA range above 4 mA.
    expectSets({{0x0A, 0x00010101}, {0x01, 0}, {0x02, 1000000}, {0x03, 4294}, {0x04, 0}, {0x05, 0x10000},
                {0x08, 4096}, {0x09, 0x0000FFFF}, {0x0B, 0}});
}

TEST_F(ApplyKeepsReadValuesTest, FactoryParametersWriteALengthShownInInchesAsItWasRead) {
    // 1000 mm shows as 39.370 in (999.998 mm) and 1001 um as 0.039 in.
    model->setStoredField(0x1E, 1001);
    openView(kFactoryParamsView);
    frame->statusPanel()->setText("");
    command(kCmdInches);
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    auto* view = static_cast<FactoryParamsView*>(frame->view(kFactoryParamsView));
    ASSERT_EQ(view->list()->item(1, FactoryParamsView::kValueColumn)->text().toStdString(), "39.370");
    ASSERT_EQ(view->list()->item(4, FactoryParamsView::kValueColumn)->text().toStdString(), "0.039");
    // The serial number typed anew: the one change.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {},
                      view->list()->visualRect(view->list()->model()->index(0, FactoryParamsView::kValueColumn)).center());
    ASSERT_NE(view->editor(), nullptr);
    QTest::keyClicks(view->editor(), "4711");
    QTest::keyClick(view->editor(), Qt::Key_Return);
    apply(view->applyButton());
    expectSets({{0x19, 4711}, {0x1A, 1000}, {0x1C, 2000}, {0x1B, 283000}, {0x1E, 1001}, {0x1D, 0x00224014}});
}

TEST_F(ApplyKeepsReadValuesTest, DacCalibrationWritesTheConfigurationWordItsTypesLeftAsItWasRead) {
    // Bits 24-31 set: a written word of the types would clear them.
    model->setStoredField(0x1D, static_cast<int32_t>(0xAB22C0D4));
    openView(kDacCalibrationView);
    auto* view = static_cast<DacCalibrationView*>(frame->view(kDacCalibrationView));
    view->pointEdit(3)->setText("19.5");
    apply(view->applyButton());
    expectSets({{0x1D, static_cast<int32_t>(0xAB22C0D4)}, {0x06, 4000}, {0x07, 20000}, {0x12, 4000}, {0x13, 19500}});
}

}  // namespace
}  // namespace fieldsetup::testing

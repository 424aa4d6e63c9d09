// Figure of the output setup view, printed (never asserted): the time from
// "Apply Changes" to the reply to the last write, against the time the line
// itself needs for those writes at 4800 baud, on the in-process simulator
// with line timing.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "main_frame.h"
#include "output_setup_view.h"
#include "platform/message_box.h"
#include "ui_stall_meter.h"

namespace {

using namespace fieldsetup;

// Conditions are checked every millisecond, so that a wait ends close to
// the moment it may.
constexpr int kWaitMs = 30000;
constexpr int kPollMs = 1;

// One Set exchange on the line: 7 bytes out, 2 back, 10 bits each at 4800 baud.
constexpr double kSetExchangeMs = 9 * 10 * 1000.0 / 4800;

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
    // The view's questions are answered Yes; nothing else may ask.
    uikit::installModalAnswerer(std::make_shared<FixedAnswerer>(platform::kIdYes, "answered Yes"));
    loadEnglishLanguage();

    constexpr int kCom = 31;
    SimulatedSensor sensor(kCom, true);
    if (!sensor.open()) return 1;

    // The moment of the last reply, noted on the device's worker thread.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> lastReplyNs{0};
    sensor.device->getCommunicationsLog()->setListener([&](const std::string& logLine) {
        if (logLine.rfind("RX", 0) == 0) lastReplyNs.store(clock.nsecsElapsed());
    });
    {
        MainFrame frame(sensor.device.get(), kCom);
        frame.create();
        frame.resize(1100, 720);
        frame.show();
        const auto status = [&frame] { return frame.statusPanel()->text().toStdString(); };
        waitFor([&] { return communicationsComplete(frame); }, kWaitMs, kPollMs);
        frame.statusPanel()->setText("");
        frame.selectView(2);
        waitFor([&] { return communicationsComplete(frame); }, kWaitMs, kPollMs);

        auto* view = static_cast<OutputSetupView*>(frame.view(2));
        view->edit(sensorlink::SetupControl::Null)->setText("50");
        view->edit(sensorlink::SetupControl::Span)->setText("500");
        view->edit(sensorlink::SetupControl::OutputAtNull)->setText("0");
        view->edit(sensorlink::SetupControl::OutputAtSpan)->setText("10");
        view->edit(sensorlink::SetupControl::ErrorLow)->setText("0");
        view->edit(sensorlink::SetupControl::ErrorHigh)->setText("10");
        view->edit(sensorlink::SetupControl::OtherError)->setText("10");
        frame.statusPanel()->setText("");
        sensor.model->clearFramesReceived();
        UiStallMeter meter;
        const qint64 appliedNs = clock.nsecsElapsed();
        view->applyButton()->click();
        waitFor([&] { return applyComplete(frame) || status().rfind("Error", 0) == 0; }, kWaitMs, kPollMs);
        const int writes = static_cast<int>(sensor.model->framesReceived().size());
        const double elapsedMs = (lastReplyNs.load() - appliedNs) / 1e6;
        const double lineMs = writes * kSetExchangeMs;
        std::printf("output setup, Apply Changes (%s): %d writes\n", status().c_str(), writes);
        std::printf("  Apply Changes to the last write's reply: %.1f ms\n", elapsedMs);
        std::printf("  line time of those writes at 4800 baud: %.1f ms (%.2f ms each)\n", lineMs, kSetExchangeMs);
        std::printf("  ratio: %.2fx\n", elapsedMs / lineMs);
        std::printf("  of which the main window's 100 ms pause before acting on each result: %d x 100 ms\n",
                    writes - 1);
        std::printf("  ratio without those pauses: %.2fx\n", (elapsedMs - (writes - 1) * 100.0) / lineMs);
        std::printf("  largest UI stall meanwhile: %.2f ms\n", meter.longestMs());
    }
    sensor.device->closePort();
    return 0;
}

// Figure of the output setup view, printed (never asserted): the time from
// "Apply Changes" to the reply to the last write, against the time the line
// itself needs for those writes at 4800 baud, on the in-process simulator
// with line timing.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

#include "main_frame.h"
#include "output_setup_view.h"
#include "program_values.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "ui_stall_meter.h"
#include "uikit/base_dialog.h"
#include "uikit/language_manager.h"
#include "uikit/modal_questions.h"

namespace {

using namespace fieldsetup;

// The view's questions are answered Yes; nothing else may ask.
class AnswerYes : public uikit::ModalAnswerer {
public:
    // Prints each question before answering, so the figure's output also shows which confirmations
    // "Apply Changes" asked for.
    int messageBox(const uikit::MessageBoxQuestion& q) override {
        std::printf("  (answered Yes: %s)\n", q.text.c_str());
        return platform::kIdYes;
    }
    std::optional<std::string> fileDialog(const uikit::FileDialogQuestion&) override { return std::nullopt; }
    int runDialog(QDialog&) override { return uikit::kDialogCancel; }
};

// Runs a local event loop that polls `done` every millisecond, so queued signals and the device's
// replies keep being delivered while it waits. The loop stops when `done` holds or after
// `timeoutMs`, and the result is `done()` checked once more, so a timeout gives false. When the
// condition already holds, no loop is started.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.quit(); });
    check.start();
    loop.exec();
    return done();
}

// One Set exchange on the line: 7 bytes out, 2 back, 10 bits each at 4800 baud.
constexpr double kSetExchangeMs = 9 * 10 * 1000.0 / 4800;

}  // namespace

int main(int argc, char** argv) {
    // Line-buffered stdout makes each printed line appear at once, even when the output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Uses the offscreen platform unless the caller chose one, so the figure runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Profiles go to a temporary folder, which is removed when `profiles` goes out of scope at the
    // end of main.
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
    // Installed before any window exists, so every question the views ask reaches AnswerYes.
    uikit::installModalAnswerer(std::make_shared<AnswerYes>());
    uikit::LanguageManager::instance()->init(TAVRIX_APP_DIR, kLanguageProfileName);
    uikit::LanguageManager::instance()->loadLanguage(1);

    constexpr int kCom = 31;
    auto model = std::make_shared<simulator::SensorModel>();
    auto line = simulator::registerSimulatedPort(kCom, model, true);
    TavrixAnalogSerialDevice::inQTX__ = 0;
    auto device = std::make_unique<TavrixAnalogSerialDevice>();
    device->init("");
    // Without an open port there is nothing to measure, so the program exits with 1 before
    // building a window.
    if (device->openPort(comPortPath(kCom), 0, 1) != 1) return 1;

    // The moment of the last reply, noted on the device's worker thread.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> lastReplyNs{0};
    // Lines starting with "RX" count as replies: `rfind(…, 0) == 0` is a prefix test. Each one
    // overwrites the stored time, so after Apply the variable holds the moment of the last reply.
    device->getCommunicationsLog()->setListener([&](const std::string& logLine) {
        if (logLine.rfind("RX", 0) == 0) lastReplyNs.store(clock.nsecsElapsed());
    });
    {
        MainFrame frame(device.get(), kCom);
        frame.create();
        frame.resize(1100, 720);
        frame.show();
        const auto status = [&frame] { return frame.statusPanel()->text().toStdString(); };
        waitFor([&] { return status() == "Communications Complete"; });
        // Clears the status text, so the next wait matches only the completion of the read that
        // selecting view 2 starts, not the earlier one.
        frame.statusPanel()->setText("");
        frame.selectView(2);
        waitFor([&] { return status() == "Communications Complete"; });

        auto* view = static_cast<OutputSetupView*>(frame.view(2));
        view->edit(sensorlink::SetupControl::Null)->setText("50");
        view->edit(sensorlink::SetupControl::Span)->setText("500");
        view->edit(sensorlink::SetupControl::OutputAtNull)->setText("0");
        view->edit(sensorlink::SetupControl::OutputAtSpan)->setText("10");
        view->edit(sensorlink::SetupControl::ErrorLow)->setText("0");
        view->edit(sensorlink::SetupControl::ErrorHigh)->setText("10");
        view->edit(sensorlink::SetupControl::OtherError)->setText("10");
        frame.statusPanel()->setText("");
        // Forgets the frames of the earlier reads, so the count below is only the writes made by
        // this Apply.
        model->clearFramesReceived();
        UiStallMeter meter;
        // Taken just before the click, so the elapsed time covers the whole Apply, from the click
        // to the last reply.
        const qint64 appliedNs = clock.nsecsElapsed();
        view->applyButton()->click();
        // An error status also ends the wait, so a failed Apply is still reported.
        waitFor([&] { return status() == "Communications Complete" || status().rfind("Error", 0) == 0; });
        const int writes = static_cast<int>(model->framesReceived().size());
        const double elapsedMs = (lastReplyNs.load() - appliedNs) / 1e6;
        // Each exchange takes 9 × 10 × 1000 / 4800 = 18.75 ms, so 10 writes need 187.5 ms of line
        // time.
        const double lineMs = writes * kSetExchangeMs;
        std::printf("output setup, Apply Changes (%s): %d writes\n", status().c_str(), writes);
        std::printf("  Apply Changes to the last write's reply: %.1f ms\n", elapsedMs);
        std::printf("  line time of those writes at 4800 baud: %.1f ms (%.2f ms each)\n", lineMs, kSetExchangeMs);
        std::printf("  ratio: %.2fx\n", elapsedMs / lineMs);
        std::printf("  of which the main window's 100 ms pause before acting on each result: %d x 100 ms\n",
                    writes - 1);
        // For example, 10 writes finishing in 1500 ms: subtracting 9 pauses of 100 ms leaves 600
        // ms, and 600 / 187.5 gives 3.20x.
        std::printf("  ratio without those pauses: %.2fx\n", (elapsedMs - (writes - 1) * 100.0) / lineMs);
        // The meter has measured since it was built, just before Apply, so this is the longest
        // stall during the writes.
        std::printf("  largest UI stall meanwhile: %.2f ms\n", meter.longestMs());
    }
    // The frame's scope has ended by now, so no view uses the port when it closes.
    device->closePort();
    return 0;
}

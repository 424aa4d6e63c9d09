// Takes a picture of the main window in demonstration mode:
//   field-setup-screenshot <output.png>
// or of one view in the state the picture is for: the factory parameters
// view with an editor open, the magnet positions view in continuous update
// with a minute of trend against a simulated sensor whose magnet 1 drifts
// slowly, or the DAC calibration dialog open over the main window against a
// simulated sensor:
//   field-setup-screenshot <output.png> factory-parameters|--magnets|--dac-calibration
// or of every view of the main window maximized on the display (under a
// window manager), against a simulated sensor, one picture each
// (view-0.png to view-7.png in the folder given):
//   field-setup-screenshot <folder> --views
// Run it under a display server (Xvfb); the window is captured from the
// screen, or rendered by itself where the platform cannot grab the screen.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bench_support.h"
#include "dac_calibration_scene.h"
#include "factory_params_scene.h"
#include "field_setup_app.h"
#include "language/string_ids.h"
#include "magnet_positions_view.h"
#include "main_frame.h"
#include "program_values.h"
#include "uikit/string_resources.h"

namespace {

// The magnet positions view after a minute of continuous update: magnet 1
// drifts by a few tenths of a millimetre, magnet 2 only jitters.
int magnetsPicture(const char* path) {
    using namespace fieldsetup;
    constexpr int kCom = 31;
    constexpr int kMagnetView = 3;
    if (!loadEnglishLanguage()) return 1;
    SimulatedSensor sensor(kCom, true);
    if (!sensor.open()) return 1;
    int result = 1;
    {
        MainFrame frame(sensor.device.get(), kCom);
        frame.create();
        frame.showNormal();
        frame.resize(1100, 700);
        bool complete = QTest::qWaitFor([&] { return communicationsComplete(frame); }, 20000);
        auto* view = static_cast<MagnetPositionsView*>(frame.view(kMagnetView));
        frame.selectView(kMagnetView);
        complete = complete && QTest::qWaitFor([&] { return !view->isReading() && !frame.isBusy(); }, 10000);
        std::mt19937 noise(7);
        std::normal_distribution<double> jitter(0.0, 3.0);  // micrometres
        QElapsedTimer since;
        since.start();
        QTimer drift;
        QObject::connect(&drift, &QTimer::timeout, [&] {
            const double t = since.elapsed() / 1000.0;
            sensor.model->setMagnetPosition(1, static_cast<int32_t>(250000 + 180 * std::sin(t / 9.0) + 60 * std::sin(t * 1.3) +
                                                             jitter(noise)));
            sensor.model->setMagnetPosition(2, static_cast<int32_t>(750000 + jitter(noise)));
        });
        drift.start(100);
        view->continuousBox()->click();
        QTest::qWait(62000);
        result = savePicture(frame, path, complete ? "" : " (not complete)") ? 0 : 1;
        view->continuousBox()->click();
    }
    sensor.device->closePort();
    return result;
}

// The DAC calibration dialog over the main window, both outputs current
// outputs with their calibration points.
int dacCalibrationPicture(const char* path) {
    using namespace fieldsetup;
    constexpr int kCom = 33;
    if (!loadEnglishLanguage()) return 1;
    uikit::setAppDisplayName(uikit::loadString(language::text::kProgramName));
    SimulatedSensor sensor(kCom, false);
    sensor.model->setStoredField(0x1D, 0x00224000);
    sensor.model->setStoredField(0x06, 4000);
    sensor.model->setStoredField(0x07, 20000);
    sensor.model->setStoredField(0x12, 3990);
    sensor.model->setStoredField(0x13, 19875);
    if (!sensor.open()) return 1;
    bool saved = false;
    {
        MainFrame frame(sensor.device.get(), kCom);
        frame.create();
        frame.showNormal();
        frame.resize(1100, 700);
        if (!QTest::qWaitFor([&] { return communicationsComplete(frame); }, 20000))
            std::printf("communications were not established\n");
        saved = takeDacCalibrationPicture(frame, path);
    }
    sensor.device->closePort();
    return saved ? 0 : 1;
}

// Every view, read from a simulated sensor, in the main window maximized.
int viewPictures(const char* folder) {
    using namespace fieldsetup;
    constexpr int kCom = 34;
    if (!loadEnglishLanguage()) return 1;
    uikit::setAppDisplayName(uikit::loadString(language::text::kProgramName));
    SimulatedSensor sensor(kCom, false);
    if (!sensor.open()) return 1;
    bool saved = true;
    {
        MainFrame frame(sensor.device.get(), kCom);
        frame.create();
        frame.showMaximized();
        if (!QTest::qWaitFor([&] { return communicationsComplete(frame); }, 20000))
            std::printf("communications were not established\n");
        for (int index = 0; index < MainFrame::kViewCount; ++index) {
            frame.statusPanel()->setText("");
            frame.selectView(index);
            const bool idle = QTest::qWaitFor([&] { return !frame.isBusy() && !frame.isAwaitingResult(); }, 20000);
            QTest::qWait(300);
            const std::string path = std::string(folder) + "/view-" + std::to_string(index) + ".png";
            saved = savePicture(frame, path.c_str(), idle ? "" : " (still busy)") && saved;
        }
    }
    sensor.device->closePort();
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const QString scene = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool magnets = scene == "--magnets";
    const bool dacCalibration = scene == "--dac-calibration";
    const bool views = scene == "--views";
    const bool knownScene = scene.isEmpty() || scene == "factory-parameters" || magnets || dacCalibration || views;
    if ((argc != 2 && argc != 3) || !knownScene) {
        std::fprintf(stderr,
                     "usage: field-setup-screenshot <output.png> [factory-parameters|--magnets|--dac-calibration]\n"
                     "       field-setup-screenshot <folder> --views\n");
        return 2;
    }
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
    if (magnets) return magnetsPicture(argv[1]);
    if (dacCalibration) return dacCalibrationPicture(argv[1]);
    if (views) return viewPictures(argv[1]);
    fieldsetup::appProfile().writeProfileInt(fieldsetup::kProfileSection, "COMPort", 0);
    fieldsetup::FieldSetupApp app;
    if (app.InitInstance("") == 0 || app.mainFrame() == nullptr) return 1;
    auto* frame = app.mainFrame();
    frame->showNormal();
    frame->resize(1100, 700);
    const bool complete = QTest::qWaitFor([&] { return fieldsetup::communicationsComplete(*frame); }, 20000);
    bool shown = complete;
    if (complete && scene == "factory-parameters") shown = showFactoryParamsEditor(*frame);
    QTest::qWait(300);
    const bool saved = fieldsetup::savePicture(*frame, argv[1], complete && shown ? "" : " (not complete)");
    app.ExitInstance();
    return saved ? 0 : 1;
}

// Takes a picture of the main window in demonstration mode:
//   field-setup-screenshot <output.png>
// or of one view in the state the picture is for: the factory parameters
// view with an editor open, or the magnet positions view in continuous
// update with a minute of trend against a simulated sensor whose magnet 1
// drifts slowly:
//   field-setup-screenshot <output.png> factory-parameters|--magnets
// Run it under a display server (Xvfb); the window is captured from the
// screen, or rendered by itself where the platform cannot grab the screen.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "factory_params_scene.h"
#include "field_setup_app.h"
#include "magnet_positions_view.h"
#include "main_frame.h"
#include "program_values.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "uikit/language_manager.h"
#include "uikit/modal_questions.h"

namespace {

bool savePicture(QWidget* window, const char* path, bool complete) {
    QPixmap picture;
    if (QScreen* screen = window->screen()) picture = screen->grabWindow(window->winId());
    if (picture.isNull() || picture.size() != window->size()) picture = window->grab();
    const bool saved = picture.save(QString::fromLocal8Bit(path), "PNG");
    std::printf("%s: %dx%d%s\n", path, picture.width(), picture.height(), complete ? "" : " (not complete)");
    return saved;
}

// The magnet positions view after a minute of continuous update: magnet 1
// drifts by a few tenths of a millimetre, magnet 2 only jitters.
int magnetsPicture(const char* path) {
    using namespace fieldsetup;
    constexpr int kCom = 31;
    constexpr int kMagnetView = 3;
    uikit::LanguageManager::instance()->init(TAVRIX_APP_DIR, kLanguageProfileName);
    if (uikit::LanguageManager::instance()->loadLanguage(1) != 1) return 1;
    auto model = std::make_shared<simulator::SensorModel>();
    auto line = simulator::registerSimulatedPort(kCom, model, true);
    TavrixAnalogSerialDevice::inQTX__ = 0;
    auto device = std::make_unique<TavrixAnalogSerialDevice>();
    device->init("");
    if (device->openPort(comPortPath(kCom), 0, 1) != 1) return 1;
    int result = 1;
    {
        MainFrame frame(device.get(), kCom);
        frame.create();
        frame.showNormal();
        frame.resize(1100, 700);
        bool complete = QTest::qWaitFor([&] { return frame.statusPanel()->text() == "Communications Complete"; }, 20000);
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
            model->setMagnetPosition(1, static_cast<int32_t>(250000 + 180 * std::sin(t / 9.0) + 60 * std::sin(t * 1.3) +
                                                             jitter(noise)));
            model->setMagnetPosition(2, static_cast<int32_t>(750000 + jitter(noise)));
        });
        drift.start(100);
        view->continuousBox()->click();
        QTest::qWait(62000);
        result = savePicture(&frame, path, complete) ? 0 : 1;
        view->continuousBox()->click();
    }
    device->closePort();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const QString scene = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool magnets = scene == "--magnets";
    if ((argc != 2 && argc != 3) || (!scene.isEmpty() && scene != "factory-parameters" && !magnets)) {
        std::fprintf(stderr, "usage: field-setup-screenshot <output.png> [factory-parameters|--magnets]\n");
        return 2;
    }
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
    if (magnets) return magnetsPicture(argv[1]);
    fieldsetup::appProfile().writeProfileInt(fieldsetup::kProfileSection, "COMPort", 0);
    fieldsetup::FieldSetupApp app;
    if (app.InitInstance("") == 0 || app.mainFrame() == nullptr) return 1;
    auto* frame = app.mainFrame();
    frame->showNormal();
    frame->resize(1100, 700);
    const bool complete = QTest::qWaitFor(
        [&] { return frame->statusPanel()->text() == QStringLiteral("Communications Complete"); }, 20000);
    bool shown = complete;
    if (complete && scene == "factory-parameters") shown = showFactoryParamsEditor(*frame);
    QTest::qWait(300);
    const bool saved = savePicture(frame, argv[1], complete && shown);
    app.ExitInstance();
    return saved ? 0 : 1;
}

// Takes pictures of the output setup view on the simulated sensor, whose
// output 1 is a current output and output 2 a voltage output:
//   output-setup-screenshot <current.png> <voltage.png>
// Run it under a display server (Xvfb with a window manager).
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include "main_frame.h"
#include "program_values.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "uikit/language_manager.h"
#include "uikit/string_resources.h"

namespace {

// Clears the status text so the wait matches only the read that selecting the view starts. The
// extra 300 ms lets painting finish. The picture is grabbed from the screen, falling back to the
// widget rendering itself when the grab is null or differs from the window size. A read that did
// not complete is still saved, only marked in the printed line.
bool takePicture(fieldsetup::MainFrame& frame, int view, const char* path) {
    frame.statusPanel()->setText("");
    frame.selectView(view);
    const bool complete = QTest::qWaitFor(
        [&] { return frame.statusPanel()->text() == QStringLiteral("Communications Complete"); }, 20000);
    QTest::qWait(300);
    QPixmap picture;
    if (QScreen* screen = frame.screen()) picture = screen->grabWindow(frame.winId());
    if (picture.isNull() || picture.size() != frame.size()) picture = frame.grab();
    const bool saved = picture.save(QString::fromLocal8Bit(path), "PNG");
    std::printf("%s: %dx%d%s\n", path, picture.width(), picture.height(), complete ? "" : " (the read was not complete)");
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: output-setup-screenshot <current.png> <voltage.png>\n");
        return 2;
    }
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
    uikit::LanguageManager::instance()->init(TAVRIX_APP_DIR, fieldsetup::kLanguageProfileName);
    uikit::LanguageManager::instance()->loadLanguage(1);
    uikit::setAppDisplayName(uikit::loadString(100));

    constexpr int kCom = 32;
    auto model = std::make_shared<simulator::SensorModel>();
    // Output 2 set up for a velocity with direction, to show its texts.
    model->setStoredField(0x16, 0x00020202);
    model->setStoredField(0x0D, -25000);
    model->setStoredField(0x0E, 25000);
    auto line = simulator::registerSimulatedPort(kCom, model);
    TavrixAnalogSerialDevice::inQTX__ = 0;
    auto device = std::make_unique<TavrixAnalogSerialDevice>();
    device->init("");
    if (device->openPort(fieldsetup::comPortPath(kCom), 0, 1) != 1) return 1;
    bool saved = false;
    {
        fieldsetup::MainFrame frame(device.get(), kCom);
        frame.create();
        frame.showNormal();
        frame.resize(1100, 700);
        // A failed first read is only reported; the pictures are still taken and show whatever the
        // views hold.
        if (!QTest::qWaitFor([&] { return frame.statusPanel()->text() == QStringLiteral("Communications Complete"); }, 20000))
            std::printf("communications were not established\n");
        // View 1 goes to the first path and view 2 to the second. Because of `&&`, the second
        // picture is not taken once the first fails to save.
        saved = takePicture(frame, 1, argv[1]) && takePicture(frame, 2, argv[2]);
    }
    // Closed only after the frame's scope has ended and the frame is destroyed.
    device->closePort();
    return saved ? 0 : 1;
}

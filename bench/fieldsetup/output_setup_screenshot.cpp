// Takes pictures of the output setup view: output 1 of the simulated sensor,
// a 4-20 mA current output, then output 2 of the same sensor made one with
// two 0-10 V voltage outputs:
//   output-setup-screenshot <current.png> <voltage.png>
// Run it under a display server (Xvfb with a window manager).
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "language/string_ids.h"
#include "main_frame.h"
#include "uikit/string_resources.h"

namespace {

bool takePicture(fieldsetup::MainFrame& frame, int view, const char* path) {
    frame.statusPanel()->setText("");
    frame.selectView(view);
    const bool complete = QTest::qWaitFor([&] { return fieldsetup::communicationsComplete(frame); }, 20000);
    QTest::qWait(300);
    return fieldsetup::savePicture(frame, path, complete ? "" : " (the read was not complete)");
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
    fieldsetup::loadEnglishLanguage();
    uikit::setAppDisplayName(uikit::loadString(language::text::kProgramName));

    constexpr int kCom = 32;
    fieldsetup::SimulatedSensor sensor(kCom, false);
    // Output 2 set up for a velocity with direction, to show its texts.
    sensor.model->setStoredField(0x16, 0x00020202);
    sensor.model->setStoredField(0x0D, -25000);
    sensor.model->setStoredField(0x0E, 25000);
    if (!sensor.open()) return 1;
    bool saved = false;
    {
        fieldsetup::MainFrame frame(sensor.device.get(), kCom);
        frame.create();
        frame.showNormal();
        frame.resize(1100, 700);
        if (!QTest::qWaitFor([&] { return fieldsetup::communicationsComplete(frame); }, 20000))
            std::printf("communications were not established\n");
        saved = takePicture(frame, 1, argv[1]);
        sensor.model->setStoredField(0x1D, 0x00334014);
        for (uint8_t field : {0x06, 0x12}) sensor.model->setStoredField(field, 0);
        for (uint8_t field : {0x07, 0x13}) sensor.model->setStoredField(field, 10000);
        saved = takePicture(frame, 2, argv[2]) && saved;
    }
    sensor.device->closePort();
    return saved ? 0 : 1;
}

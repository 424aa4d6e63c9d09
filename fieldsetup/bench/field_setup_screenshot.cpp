// Takes a picture of the main window in demonstration mode:
//   field-setup-screenshot <output.png> [factory-parameters]
// With a view named, that view is shown, in the state the picture is for.
// Run it under a display server (Xvfb); the window is captured from the
// screen, or rendered by itself where the platform cannot grab the screen.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "factory_params_scene.h"
#include "field_setup_app.h"
#include "main_frame.h"
#include "program_values.h"
#include "uikit/modal_questions.h"

int main(int argc, char** argv) {
    const QString scene = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if ((argc != 2 && argc != 3) || (!scene.isEmpty() && scene != "factory-parameters")) {
        std::fprintf(stderr, "usage: field-setup-screenshot <output.png> [factory-parameters]\n");
        return 2;
    }
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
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
    QPixmap picture;
    if (QScreen* screen = frame->screen()) picture = screen->grabWindow(frame->winId());
    if (picture.isNull() || picture.size() != frame->size()) picture = frame->grab();
    const bool saved = picture.save(QString::fromLocal8Bit(argv[1]), "PNG");
    std::printf("%s: %dx%d%s\n", argv[1], picture.width(), picture.height(),
                !complete ? " (the sensor information was not complete)" : shown ? "" : " (the view was not shown as asked)");
    app.ExitInstance();
    return saved ? 0 : 1;
}

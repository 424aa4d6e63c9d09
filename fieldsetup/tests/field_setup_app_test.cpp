// Start-up and exit of the program: registry, command line, profile,
// language module, port check and demonstration mode.
#include "field_setup_app.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "field_setup_fixture.h"
#include "port_selection_dialog.h"
#include "uikit/serial_device_window.h"

namespace fieldsetup::testing {
namespace {

// Each test gets its own application folder holding the English language module and the
// demonstration file, a registry whose Path points at that folder, and ports 7 and 12 served by
// the same simulated sensor as the fixture's own port.
class StartUpTest : public FieldSetupTest {
protected:
    void SetUp() override {
        FieldSetupTest::SetUp();
        // The base SetUp runs first so that the folder and the sensor model exist before anything
        // here uses them.
        uikit::LanguageManager::instance()->shutDown();  // start-up loads it itself
        appFolder = folder.file("app");
        std::filesystem::create_directories(appFolder);
        std::filesystem::copy_file(kModuleFolder + "/TavrixAnalogFieldSetupENU.so",
                                   appFolder + "/TavrixAnalogFieldSetupENU.so");
        std::filesystem::copy_file(kDemoFile, appFolder + "/demo.dat");
        // Tests that need other registry values call writeRegistry again, which replaces this
        // whole file.
        writeRegistry("Path=" + appFolder + "\nDemoFileName=demo.dat\n");
        // Because these extra ports are registered, a command line or port dialog that names 7 or
        // 12 opens a working line.
        for (int port : {kExtraPortA, kExtraPortB}) simulator::registerSimulatedPort(port, model);
    }
    void TearDown() override {
        // The application is destroyed before its ports are unregistered and before the base
        // fixture tears down the sensor it talks to.
        app.reset();
        for (int port : {kExtraPortA, kExtraPortB}) platform::unregisterInProcessPort(port);
        ::unsetenv("VELMOR_REGISTRY");
        FieldSetupTest::TearDown();
    }
    // Writes one key section followed by the given values, which may themselves open further
    // sections, and points VELMOR_REGISTRY at the file.
    void writeRegistry(const std::string& values) {
        const std::string path = folder.file("registry.ini");
        std::ofstream(path) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\Tavrix Analog Field Setup]\n" << values;
        ::setenv("VELMOR_REGISTRY", path.c_str(), 1);
    }
    // The fallback of -99 marks an entry that was never written, which the language test relies on
    // to show nothing was stored.
    int storedInt(const char* entry, int fallback = -99) {
        return appProfile().getProfileInt(kProfileSection, entry, fallback);
    }
    // Starts the program with a command line; returns InitInstance's result.
    int start(const std::string& commandLine) {
        // Each call makes a fresh application, replacing any previous one held by the fixture.
        app = std::make_unique<FieldSetupApp>();
        return app->InitInstance(commandLine);
    }
    // Ends the run as the program does: exit processing, then the object goes.
    void finish() {
        // Storing of port and language happens in ExitInstance, so stored values are checked only
        // after finish.
        app->ExitInstance();
        app.reset();
    }

    static constexpr int kExtraPortA = 7;
    static constexpr int kExtraPortB = 12;
    // No port is registered under 97 except in the Retry test, so opening it fails with error 2.
    static constexpr int kAbsentPort = 97;
    std::string appFolder;
    std::unique_ptr<FieldSetupApp> app;
};

// Construction alone reads the registry: no InitInstance is called. Both path forms end with
// exactly one slash.
TEST_F(StartUpTest, TheApplicationPathEndsWithASlashAndPrefixesTheDemonstrationFile) {
    for (const std::string& path : {appFolder, appFolder + "/"}) {
        writeRegistry("Path=" + path + "\nDemoFileName=demo.dat\n");
        FieldSetupApp a;
        EXPECT_EQ(a.applicationPath(), appFolder + "/");
        EXPECT_EQ(a.demoFilePath(), appFolder + "/demo.dat");
    }
}

// The port of the command line is used for the run and never stored; the
// language is stored at exit whatever the port.
TEST_F(StartUpTest, CommandLinePortsAreUsedForTheRunAndLeaveTheStoredPortAlone) {
    // saveSettings is 1 only when the command line names no usable port, and only then is the port
    // chosen during the run stored at exit.
    const struct {
        const char* commandLine;
        int port;
        int saveSettings;
    } cases[] = {
        {"/CP:7 /X", kExtraPortA, 0},
        {"/CP:12", kExtraPortB, 0},
        {"/CP:", kCom, 1},      // nothing behind the option: the stored port
        {"/CP:X", 0, 0},        // not a digit: demonstration mode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // Both entries are reset on every case because finish may have written 33 as the stored
        // port.
        appProfile().writeProfileInt(kProfileSection, "COMPort", kCom);
        appProfile().writeProfileInt(kProfileSection, "Language", 1);
        ASSERT_EQ(start(c.commandLine), 1);
        ASSERT_NE(app->mainFrame(), nullptr);
        EXPECT_EQ(currentPort, c.port);
        EXPECT_EQ(app->saveSettings(), c.saveSettings);
        EXPECT_EQ(TavrixAnalogSerialDevice::inQTX__, 0);
        EXPECT_EQ(app->device()->isPortOpen(), true);
        // Port 0 means demonstration mode, which opens the device without any device path.
        EXPECT_EQ(app->device()->openedDevicePath().empty(), c.port == 0) << "demonstration mode opens no line";
        // The user picks another port from the menu before leaving.
        currentPort = 33;
        // Writing 16 mid-run shows that exit writes the run's language 1 over whatever the profile
        // holds.
        appProfile().writeProfileInt(kProfileSection, "Language", 16);
        finish();
        EXPECT_EQ(storedInt("COMPort"), c.saveSettings ? 33 : kCom);
        EXPECT_EQ(storedInt("Language"), 1);
    }
}

TEST_F(StartUpTest, AStoredPortOfZeroStartsInDemonstrationModeWithoutAPortCheck) {
    appProfile().writeProfileInt(kProfileSection, "COMPort", 0);
    ASSERT_EQ(start(""), 1);
    ASSERT_NE(app->mainFrame(), nullptr);
    // No message box appears, so no port check was made.
    EXPECT_EQ(answers->messageBoxes().size(), 0u);
    EXPECT_EQ(app->mainFrame()->statusPanel()->portText().toStdString(), "Demonstration Mode");
    EXPECT_TRUE(waitFor([&] {
        return app->mainFrame()->statusPanel()->text().toStdString() == "Communications Complete";
    }));
    // After the demonstration read completes, the link is reported idle.
    EXPECT_EQ(app->mainFrame()->linkState(), kLinkIdle);
    finish();
    EXPECT_EQ(storedInt("COMPort"), 0);
}

TEST_F(StartUpTest, WithoutAnApplicationPathTheProgramEndsWithItsFixedMessage) {
    // Both a missing Path entry and an empty one fail the same way.
    for (const std::string& registry : {std::string("DemoFileName=demo.dat\n"), std::string("Path=\n")}) {
        writeRegistry(registry);
        answers->answerMessageBox(platform::kIdOk);
        EXPECT_EQ(start(""), 0);
        EXPECT_EQ(app->device(), nullptr);
        finish();
    }
    ::setenv("VELMOR_REGISTRY", folder.file("no-such-registry.ini").c_str(), 1);
    answers->answerMessageBox(platform::kIdOk);
    EXPECT_EQ(start(""), 0);
    const auto texts = answers->messageBoxTexts();
    // Message box texts accumulate over all three starts in this test, one per failure.
    ASSERT_EQ(texts.size(), 3u);
    for (const auto& text : texts)
        EXPECT_EQ(text, "Unable to load application path from registry. Please reinstall application!");
}

TEST_F(StartUpTest, AMissingLanguageModuleEndsTheProgramAndKeepsTheStoredLanguage) {
    const struct {
        int storedLanguage;
        bool removeEnglish;
        const char* message;
    } cases[] = {
        {1, true, "Error loading resouces for language 1. Please reinstall application!"},
        {2, false, "Error loading resouces for language 2. Please reinstall application!"},
    };
    // Only the English module is copied into the folder, so language 2 has no module even while
    // English is present.
    for (const auto& c : cases) {
        // The removal carries over into the second case, which does not need the English module.
        if (c.removeEnglish) std::filesystem::remove(appFolder + "/TavrixAnalogFieldSetupENU.so");
        appProfile().writeProfileInt(kProfileSection, "Language", c.storedLanguage);
        answers->answerMessageBox(platform::kIdOk);
        EXPECT_EQ(start(""), 0);
        EXPECT_EQ(answers->messageBoxTexts().back(), c.message);
        EXPECT_EQ(app->device(), nullptr);
        finish();
        EXPECT_EQ(storedInt("Language"), c.storedLanguage);
        // The stored port stays at the fallback, so exit after a failed start writes no port.
        EXPECT_EQ(storedInt("COMPort"), -99) << "nothing of this run is stored";
    }
}

TEST_F(StartUpTest, APortThatCannotBeOpenedIsAskedAboutAndAbortEndsTheProgram) {
    appProfile().writeProfileInt(kProfileSection, "COMPort", kAbsentPort);
    answers->answerMessageBox(platform::kIdAbort);
    // Abort makes InitInstance return 0 and no device is kept.
    EXPECT_EQ(start(""), 0);
    ASSERT_EQ(answers->messageBoxes().size(), 1u);
    const auto question = answers->messageBoxes().front();
    EXPECT_EQ(question.text, "Unable to open COM97, error = 2. Press Abort to exit, Retry to attempt to open the COM "
                             "port again, or press Ignore to choose a different COM port.");
    EXPECT_EQ(question.flags, platform::kMbAbortRetryIgnore | platform::kMbIconQuestion);
    EXPECT_EQ(question.caption, "VELMOR Tavrix Analog Field Setup");
    EXPECT_EQ(app->device(), nullptr);
    finish();
    // The failing port stays stored; only the run's answer ended the program.
    EXPECT_EQ(storedInt("COMPort"), kAbsentPort);
}

// An exclusive non-blocking flock on the terminal's slave side makes the program's own open fail
// with error 16, and its message names this process as the holder.
TEST_F(StartUpTest, ABusyPortNamesTheProcessThatHoldsIt) {
    // A pseudo-terminal stands for the port; this process holds it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // The SERIALCOMM section maps COM96 to the pseudo-terminal's device path.
    writeRegistry("Path=" + appFolder + "\nDemoFileName=demo.dat\n"
                  "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\nCOM96=" + slave + "\n");
    appProfile().writeProfileInt(kProfileSection, "COMPort", 96);
    answers->answerMessageBox(platform::kIdAbort);
    EXPECT_EQ(start(""), 0);
    ::close(held);
    ::close(master);
    ASSERT_EQ(answers->messageBoxes().size(), 1u);
    const std::string text = answers->messageBoxes().front().text;
    // rfind with position 0 checks that the text begins with this prefix.
    EXPECT_EQ(text.rfind("Unable to open COM96, error = 16. Press Abort to exit", 0), 0u) << text;
    EXPECT_NE(text.find("\n\nThe port is held by "), std::string::npos) << text;
    EXPECT_NE(text.find("(process " + std::to_string(::getpid()) + ")."), std::string::npos) << text;
    finish();
}

// The first Retry finds the port still absent and asks again; the second answer registers port 97
// before retrying, so the third open succeeds after two boxes.
TEST_F(StartUpTest, RetryTriesTheSamePortAgain) {
    appProfile().writeProfileInt(kProfileSection, "COMPort", kAbsentPort);
    answers->answerMessageBox(platform::kIdRetry);
    answers->answerMessageBox([&](const uikit::MessageBoxQuestion&) {
        simulator::registerSimulatedPort(kAbsentPort, model);  // the adapter is plugged in meanwhile
        return platform::kIdRetry;
    });
    EXPECT_EQ(start(""), 1);
    EXPECT_EQ(answers->messageBoxes().size(), 2u);
    EXPECT_EQ(currentPort, kAbsentPort);
    finish();
    // TearDown removes only ports 7 and 12, so the port registered during this test is removed
    // here.
    platform::unregisterInProcessPort(kAbsentPort);
}

// Ignore opens the port dialog; its answer decides.
TEST_F(StartUpTest, IgnoreShowsThePortDialogWhoseChoiceIsCheckedInTurn) {
    // Builds a dialog answer that checks how the dialog was set up, selects the given port and
    // clicks the given button, returning the dialog's result.
    auto choose = [](int port, int button) {
        return [port, button](QDialog& d) {
            auto& dialog = dynamic_cast<PortSelectionDialog&>(d);
            EXPECT_EQ(dialog.parentWidget(), nullptr) << "owned by no window";
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Communications Port");
            EXPECT_EQ(dialog.portList()->itemText(0).toStdString(), "Demonstration Mode");
            EXPECT_EQ(dialog.portList()->getSelectedPort(), kAbsentPort) << "preset to the failing port";
            dialog.portList()->selectPort(port);
            QTest::mouseClick(static_cast<QPushButton*>(dialog.control(button)), Qt::LeftButton);
            return dialog.result();
        };
    };
    // Ignore, then demonstration mode: the check ends with port 0.
    appProfile().writeProfileInt(kProfileSection, "COMPort", kAbsentPort);
    answers->answerMessageBox(platform::kIdIgnore);
    answers->answerDialog(choose(0, uikit::kIdOkButton));
    EXPECT_EQ(start(""), 1);
    ASSERT_NE(app->mainFrame(), nullptr);
    EXPECT_EQ(currentPort, 0);
    EXPECT_EQ(app->mainFrame()->statusPanel()->portText().toStdString(), "Demonstration Mode");
    finish();

    // Ignore, then a port that works.
    appProfile().writeProfileInt(kProfileSection, "COMPort", kAbsentPort);
    answers->answerMessageBox(platform::kIdIgnore);
    answers->answerDialog(choose(kExtraPortA, uikit::kIdOkButton));
    EXPECT_EQ(start(""), 1);
    EXPECT_EQ(currentPort, kExtraPortA);
    finish();

    // Ignore, then Cancel: the program ends.
    appProfile().writeProfileInt(kProfileSection, "COMPort", kAbsentPort);
    answers->answerMessageBox(platform::kIdIgnore);
    answers->answerDialog(choose(kExtraPortA, uikit::kIdCancelButton));
    EXPECT_EQ(start(""), 0);
    EXPECT_EQ(app->device(), nullptr);
    // dialogsRun counts the dialogs of all three starts; the last start ends without finish,
    // leaving the application to TearDown.
    EXPECT_EQ(answers->dialogsRun(), 3);
}

TEST_F(StartUpTest, TheDeviceManagerButtonWorksBeforeThereIsAMainWindow) {
    // A null parent and null arguments to makeDialog stand for the state before any main window
    // exists.
    PortSelectionDialog dialog(nullptr, 0);
    dialog.makeDialog(nullptr, nullptr);
    // Collects the visible device windows among all top-level widgets.
    auto deviceWindows = [] {
        std::vector<uikit::SerialDeviceWindow*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<uikit::SerialDeviceWindow*>(w); window && window->isVisible())
                found.push_back(window);
        return found;
    };
    ASSERT_TRUE(deviceWindows().empty());
    QTest::mouseClick(static_cast<QPushButton*>(dialog.control(PortSelectionDialog::kDeviceManagerId)), Qt::LeftButton);
    const auto opened = deviceWindows();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front()->deviceList()->columnCount(), 5);
    // Passes unless the dialog was both hidden and given a non-zero result.
    EXPECT_FALSE(dialog.isHidden() && dialog.result() != 0) << "the dialog stays open";
    opened.front()->close();
}

// A port with no device behind it is marked as such, a port served in the
// program is not; the Device Manager button shows its whole text beside the
// other buttons.
TEST_F(StartUpTest, ThePortDialogMarksAbsentPortsAndShowsTheWholeDeviceManagerText) {
    const struct {
        int preset;
        const char* shown;
    } cases[] = {
        {kAbsentPort, "COM97 (not present)"},
        {kExtraPortA, "COM7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        PortSelectionDialog dialog(nullptr, c.preset);
        dialog.makeDialog(nullptr, nullptr);
        EXPECT_EQ(dialog.portList()->currentText().toStdString(), c.shown);
        EXPECT_EQ(dialog.portList()->getSelectedPort(), c.preset);

        auto* deviceManager = static_cast<QPushButton*>(dialog.control(PortSelectionDialog::kDeviceManagerId));
        EXPECT_EQ(deviceManager->text().toStdString(), "Device Manager");
        // The width checks require the button's whole text to fit, and the geometry checks require
        // it to lie inside the dialog without overlapping Cancel.
        EXPECT_GE(deviceManager->width(), deviceManager->sizeHint().width());
        EXPECT_GT(deviceManager->width(), deviceManager->fontMetrics().horizontalAdvance(deviceManager->text()));
        EXPECT_FALSE(deviceManager->geometry().intersects(dialog.control(uikit::kIdCancelButton)->geometry()));
        EXPECT_TRUE(dialog.rect().contains(deviceManager->geometry()));
    }
}

// The device's own box when a port cannot be opened carries the program's
// name as caption, as every box of the program does.
TEST_F(StartUpTest, ThePortOpenFailureBoxHasTheProgramsCaption) {
    // The program starts with a working port, then the menu's port selection is answered with the
    // absent port 97.
    ASSERT_EQ(start("/CP:7"), 1);
    ASSERT_NE(app->mainFrame(), nullptr);
    answers->answerDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<PortSelectionDialog&>(d);
        dialog.portList()->selectPort(kAbsentPort);
        dialog.ok();
        return dialog.result();
    });
    answers->answerMessageBox(platform::kIdOk);
    // The command is posted, so the test waits for the main window to close once the failure box
    // has been answered.
    uikit::postMessage(app->mainFrame(), uikit::kWmCommand, kCmdSelectPort);
    ASSERT_TRUE(waitFor([&] { return app->mainFrame()->isClosed(); }));
    ASSERT_EQ(answers->messageBoxes().size(), 1u);
    const auto box = answers->messageBoxes().front();
    // The device's own message names the full device path and error number, unlike the start-up
    // question.
    EXPECT_EQ(box.text, "Unable to open \\\\.\\COM97 for TavrixAnalogSerialDevice. Error = 2");
    EXPECT_EQ(box.caption, "VELMOR Tavrix Analog Field Setup");
    finish();
}

}  // namespace
}  // namespace fieldsetup::testing

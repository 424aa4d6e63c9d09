#include "field_setup_app.h"

#include <QTimer>

#include <cerrno>

#include "basekit/registry_config.h"
#include "language/string_ids.h"
#include "main_frame.h"
#include "platform/port_holder.h"
#include "platform/serial_line.h"
#include "platform/text_format.h"
#include "platform/user_data_file.h"
#include "port_option.h"
#include "port_selection_dialog.h"
#include "program_values.h"
#include "uikit/language_manager.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"

namespace fieldsetup {

namespace text = language::text;

FieldSetupApp::FieldSetupApp() {
    RegistryConfig registry;
    if (registry.setStorage(kRegistryKey, 0) == 1) {
        applicationPath_ = registry.getValue("Path", "");
        demoFilePath_ = registry.getValue("DemoFileName", "");
    }
    if (!applicationPath_.empty() && applicationPath_.back() != '/') applicationPath_ += '/';
    // Demonstration mode writes the fields it is sent into the file; a user
    // who may not write the installed one plays a copy of their own.
    demoFilePath_ = platform::userWritableDataFile(applicationPath_ + demoFilePath_, kProgramName);
}

FieldSetupApp::~FieldSetupApp() {
    mainFrame_.reset();
    if (device_) {
        device_->closePort();
        device_.reset();
    }
    uikit::LanguageManager::instance()->shutDown();
}

int FieldSetupApp::InitInstance(const std::string& commandLine) {
    // Messages of windowless code (the device's open errors) take the same way.
    uikit::routePlatformMessageBoxes();
    if (applicationPath_.empty()) {
        uikit::messageBox("Unable to load application path from registry. Please reinstall application!");
        return 0;
    }
    int port = 0;
    if (const auto fromCommandLine = parsePortOption(commandLine)) {
        saveSettings_ = 0;
        port = *fromCommandLine;
    } else {
        port = appProfile().getProfileInt(kProfileSection, "COMPort", 1);
    }
    const int language = appProfile().getProfileInt(kProfileSection, "Language", 1);

    auto* languages = uikit::LanguageManager::instance();
    languages->init(applicationPath_, kLanguageProfileName);
    if (languages->loadLanguage(language) != 1) {
        uikit::messageBox(platform::formatTextOf(
            "Error loading resouces for language %d. Please reinstall application!", language));
        return 0;
    }
    uikit::setAppDisplayName(uikit::loadString(text::kProgramName));

    if (port != 0 && checkPort(port) == 0) return 0;

    BaseObject* created = TavrixAnalogSerialDevice::classTavrixAnalogSerialDevice.CreateObject();
    device_.reset(dynamic_cast<TavrixAnalogSerialDevice*>(created));
    if (!device_) {
        delete created;
        uikit::messageBox("Fatal Error! Unable to instance class TavrixAnalogSerialDevice");
        return 0;
    }
    TavrixAnalogSerialDevice::inQTX__ = 0;
    device_->init("");
    if (port == 0) device_->setDemoMode(1, demoFilePath_);
    if (device_->openPort(comPortPath(port), 0, 1) == 1) {
        mainFrame_ = std::make_unique<MainFrame>(device_.get(), port, demoFilePath_);
        portInForce_ = true;
        mainFrame_->create();
        // Shown in the next turn of the event loop, and painted when the
        // window system asks: building the window and making it the
        // window system's each hold the thread for milliseconds on a cold
        // start, and apart neither holds it for a whole frame. A window shown
        // or closed by then is left as it is.
        QTimer::singleShot(0, mainFrame_.get(), [frame = mainFrame_.get()] {
            if (!frame->isVisible() && !frame->isClosed()) frame->showMaximized();
        });
    }
    return 1;
}

int FieldSetupApp::checkPort(int& port) {
    for (;;) {
        int error = 0;
        std::string devicePath;
        if (platform::openSerialLine(comPortPath(port), error, &devicePath)) return 1;  // closed again at once
        std::string text = uikit::formatString(text::kUnableToOpenPort, port, error);
        // A busy port: the user needs to know which program to close.
        if (const std::string holders = platform::describeHoldersOfBusyPort(error, devicePath); !holders.empty())
            text += "\n\n" + holders;
        const int answer = uikit::messageBox(text,
                                             platform::kMbAbortRetryIgnore | platform::kMbIconQuestion);
        if (answer == platform::kIdAbort) return 0;
        if (answer == platform::kIdRetry) continue;
        PortSelectionDialog dialog(nullptr, port);
        if (dialog.doModal() != uikit::kDialogOk) return 0;
        port = dialog.getPort();
        if (port == 0) return 1;
    }
}

int FieldSetupApp::ExitInstance() {
    mainFrame_.reset();
    // Only values of this run are stored: a start that ended before the main
    // window existed leaves the stored port, and one without a language the
    // stored language, as they were.
    if (saveSettings_ == 1 && portInForce_) appProfile().writeProfileInt(kProfileSection, "COMPort", currentPort);
    if (const int language = uikit::LanguageManager::instance()->getCurrentLanguage(); language != 0)
        appProfile().writeProfileInt(kProfileSection, "Language", language);
    return 0;
}

}  // namespace fieldsetup

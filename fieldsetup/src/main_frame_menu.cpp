// The main window's menu: built in code, translated by string id, item
// states set each time a popup opens, and the command handlers.
#include "factory_actions.h"
#include "language/string_ids.h"
#include "main_frame.h"
#include "program_values.h"
#include "sensor_view.h"
#include "uikit/language_manager.h"
#include "version_dialog.h"
#include "window_messages.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

// The commands that ask the sensor something (a refresh counts), or take
// its line away: none may start while a firmware download runs.
bool startsARequest(int command) {
    // Each listed command returns true. Any other command counts only when languageBitOfCommand
    // gives it a non-zero bit, so a language switch, which rereads the current view in onCommand,
    // is also held back. Auto Reattempt, Version Information, Contents and Exit stay allowed
    // during a download.
    switch (command) {
        case kCmdSelectPort:
        case kCmdEstablishCommunications:
        case kCmdRefresh:
        case kCmdMillimetres:
        case kCmdInches:
        case kCmdBackupToFile:
        case kCmdRestoreFromFile:
        case kCmdResetToFactoryDefaults:
        case kCmdSetAsFactoryDefaults:
        case kCmdDacCalibration: return true;
        default: return languageBitOfCommand(command) != 0;
    }
}

// The unit that the Millimetres or Inches command selects.
sensorlink::LengthUnit lengthUnitOfCommand(int command) {
    // Any command other than kCmdInches gives Millimetres, so this must only be called with one of
    // the two unit commands, as both callers here do.
    return command == kCmdInches ? sensorlink::LengthUnit::Inches : sensorlink::LengthUnit::Millimetres;
}

}  // namespace

// Five popups and a top-level Exit item. Each popup is entered in the translation map by string id
// so a language change can retitle it. Its aboutToShow is tied to updateMenuState, so item states
// are worked out each time the popup opens instead of being kept up to date.
void MainFrame::buildMenu() {
    menu_ = std::make_unique<uikit::BaseMenu>(menuBar());
    // addPopup appends to the top menu; the caller fills the returned wrapper and then hands it to
    // menu_ with addChildMenu.
    auto addPopup = [this](int stringId) {
        QMenu* popup = menu_->appendPopup();
        menu_->addToTranslationMap(popup, stringId);
        connect(popup, &QMenu::aboutToShow, this, [this, popup] { updateMenuState(popup); });
        return std::make_unique<uikit::BaseMenu>(popup);
    };
    // Every item sends its command through the window's messages.
    auto item = [this](uikit::BaseMenu& m, int commandId, int stringId) {
        // A triggered item posts kWmCommand instead of calling onCommand directly, so a menu
        // choice passes through the same download refusal in onCommand as a key or any other
        // message.
        QAction* action = m.appendItem(commandId);
        m.addToTranslationMap(commandId, stringId);
        connect(action, &QAction::triggered, this,
                [this, commandId] { uikit::postMessage(this, uikit::kWmCommand, static_cast<uintptr_t>(commandId)); });
    };

    auto communications = addPopup(text::kCommunications);
    item(*communications, kCmdSelectPort, text::kSelectCommunicationsPort);
    communications->appendSeparator();
    item(*communications, kCmdToggleAutoReattempt, text::kAutoReattempt);
    item(*communications, kCmdEstablishCommunications, text::kEstablishCommunications);
    menu_->addChildMenu(std::move(communications));

    auto viewMenu = addPopup(text::kView);
    // The Units submenu is built by hand because addPopup appends to menu_, not to the View popup.
    // It gets its own aboutToShow hook because updateMenuState only walks the actions of the popup
    // that is opening, so the View popup's update never reaches the Millimetres and Inches items.
    QMenu* unitsPopup = viewMenu->appendPopup();
    viewMenu->addToTranslationMap(unitsPopup, text::kLengthUnits);
    connect(unitsPopup, &QMenu::aboutToShow, this, [this, unitsPopup] { updateMenuState(unitsPopup); });
    auto units = std::make_unique<uikit::BaseMenu>(unitsPopup);
    item(*units, kCmdMillimetres, text::kMillimetres);
    item(*units, kCmdInches, text::kInches);
    viewMenu->addChildMenu(std::move(units));
    viewMenu->appendSeparator();
    item(*viewMenu, kCmdRefresh, text::kRefresh);
    menu_->addChildMenu(std::move(viewMenu));

    auto language = addPopup(text::kLanguage);
    item(*language, kCmdEnglish, text::kEnglish);
    item(*language, kCmdGerman, text::kGerman);
    item(*language, kCmdFrench, text::kFrench);
    item(*language, kCmdItalian, text::kItalian);
    item(*language, kCmdSpanish, text::kSpanish);
    menu_->addChildMenu(std::move(language));

    auto factory = addPopup(text::kFactory);
    item(*factory, kCmdBackupToFile, text::kBackupToFile);
    item(*factory, kCmdRestoreFromFile, text::kRestoreFromFile);
    factory->appendSeparator();
    item(*factory, kCmdResetToFactoryDefaults, text::kResetToFactoryDefaults);
    item(*factory, kCmdSetAsFactoryDefaults, text::kSetAsFactoryDefaults);
    item(*factory, kCmdDacCalibration, text::kDacCalibration);
    menu_->addChildMenu(std::move(factory));

    auto help = addPopup(text::kHelp);
    item(*help, kCmdHelpContents, text::kHelpContents);
    help->appendSeparator();
    item(*help, kCmdVersionInformation, text::kVersionInformation);
    menu_->addChildMenu(std::move(help));

    // Exit sits directly on the menu bar, outside every popup, so updateMenuState never changes
    // its state.
    item(*menu_, kCmdExit, text::kExit);
}

// Every action starts enabled unless a download is running and startsARequest holds for its
// command, and it starts not checkable. Only Auto Reattempt, the two units and the languages are
// then made checkable. A language item needs its bit in the available mask. For example, with
// available holding bits 1 and 4 and an item's bit 2, present is false, so the item is disabled
// and unchecked even if it is the current language.
void MainFrame::updateMenuState(QMenu* popup) {
    auto* languages = uikit::LanguageManager::instance();
    const int available = languages->getAvailLanguages();
    const int current = languages->getCurrentLanguage();
    const bool downloading = isDownloading();
    for (QAction* action : popup->actions()) {
        const int command = uikit::BaseMenu::commandIdOf(action);
        action->setEnabled(!(downloading && startsARequest(command)));
        action->setCheckable(false);
        if (command == kCmdToggleAutoReattempt) {
            action->setCheckable(true);
            action->setChecked(supervisor_->autoReattempt() == 1);
        } else if (command == kCmdMillimetres || command == kCmdInches) {
            action->setCheckable(true);
            action->setChecked(lengthUnit == lengthUnitOfCommand(command));
        } else if (const int bit = languageBitOfCommand(command); bit != 0) {
            const bool present = (available & bit) != 0;
            action->setEnabled(present && !downloading);
            action->setCheckable(true);
            action->setChecked(present && bit == current);
        }
    }
}

// Does nothing when view(currentView_) gives no view.
void MainFrame::refreshCurrentView() {
    if (SensorView* current = view(currentView_)) current->getCurrentValues();
}

// Order matters. The download refusal comes first, then language commands, which are recognised by
// their bit and not by case labels, and only then the switch.
void MainFrame::onCommand(int commandId, intptr_t lParam) {
    // The menu greys these during a download; a command that comes another
    // way (a key, a message) is refused too.
    if (isDownloading() && startsARequest(commandId)) return;
    if (const int bit = languageBitOfCommand(commandId); bit != 0) {
        auto* languages = uikit::LanguageManager::instance();
        // Choosing the language already in use does nothing. Only when loadLanguage returns 1 is
        // everything retranslated and the current view read again.
        if (bit != languages->getCurrentLanguage() && languages->loadLanguage(bit) == 1) {
            translateEverything();
            refreshCurrentView();
        }
        return;
    }
    switch (commandId) {
        case kCmdSelectPort: supervisor_->selectPort(); break;
        case kCmdToggleAutoReattempt: supervisor_->setAutoReattempt(supervisor_->autoReattempt() == 0 ? 1 : 0); break;
        case kCmdEstablishCommunications:
            // kAutomaticReattempt marks the post that the failure reattempt sends. The menu item
            // posts the command without that lParam, so it counts as a request by the user.
            if (lParam == kAutomaticReattempt)
                supervisor_->establishToReattempt();
            else
                supervisor_->establishOnRequest();
            break;
        case kCmdRefresh:
            // Without communications there is nothing to read: Refresh
            // establishes them, as Establish Communications does.
            if (supervisor_->communications() == ConnectionSupervisor::Communications::NotEstablished)
                supervisor_->establishOnRequest();
            else
                refreshCurrentView();
            break;
        case kCmdMillimetres:
        case kCmdInches: {
            const sensorlink::LengthUnit unit = lengthUnitOfCommand(commandId);
            // Choosing the unit already in use does nothing. Otherwise the labels are retranslated
            // and the view reread, because reads decode lengths in the current lengthUnit.
            if (unit != lengthUnit) {
                lengthUnit = unit;
                translateEverything();
                refreshCurrentView();
            }
            break;
        }
        case kCmdVersionInformation: {
            VersionDialog dialog(this);
            dialog.doModal();
            break;
        }
        case kCmdBackupToFile: factory_->backupToFile(); break;
        case kCmdRestoreFromFile: factory_->restoreFromFile(); break;
        case kCmdResetToFactoryDefaults: factory_->resetToFactoryDefaults(); break;
        case kCmdSetAsFactoryDefaults: factory_->setAsFactoryDefaults(); break;
        case kCmdDacCalibration: factory_->calibrateDacs(); break;
        // Exit posts kWmClose instead of closing, so it takes the same path as any other close
        // request.
        case kCmdExit: uikit::postMessage(this, uikit::kWmClose); break;
        default: break;  // Contents has no handler
    }
}

}  // namespace fieldsetup

// The segment dialogs offscreen: what they list, how they show a segment's
// settings and how they hand the user's choices back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QWidget>

#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "devkit/raw_channel_manager.h"
#include <QPlainTextEdit>
#include <QPushButton>

#include "plugin/tavrix_analog_backup_settings_test_segment.h"
#include "plugin/tavrix_analog_backup_settings_test_segment_dialog.h"
#include "plugin/tavrix_analog_bring_online_test_segment.h"
#include "plugin/tavrix_analog_bring_online_test_segment_dialog.h"
#include "plugin/tavrix_analog_communication_test_segment.h"
#include "plugin/tavrix_analog_communication_test_segment_dialog.h"
#include "testkit/variable_manager.h"
#include "uikit/testing/scripted_answers.h"
#include "uikit/variable_combo_box.h"

namespace {

using ::testing::ElementsAre;

// Each instantiation gets its own RuntimeClass named by the string its template argument points
// to, so one template can pose as several host device classes; the name arrays below need static
// storage to serve as template arguments.
template <const char* name>
class NamedDevice : public BaseDevice {
public:
    static inline const RuntimeClass record{name, 0xFFFF, nullptr, &BaseDevice::classBaseDevice};
    const RuntimeClass* GetRuntimeClass() const override { return &record; }
    // The display name is what the dialog lists; supply sets what isPowerSupply reports, and a
    // zero keeps the device out of the supply list.
    explicit NamedDevice(const std::string& display, int supply) : supply_(supply) { setDisplayName(display); }
    int isPowerSupply() override { return supply_; }

private:
    int supply_;
};
constexpr char kBench[] = "BenchSupply";
constexpr char kSimulated[] = "SimulatedSupply";
constexpr char kMeter[] = "Multimeter";

// Collects a combo box's item texts in display order, for comparison with ElementsAre.
std::vector<std::string> itemTexts(const QComboBox& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.itemText(i).toStdString());
    return texts;
}

// Looks up a control by id; on failure the expectation names the id, and the null result lets the
// caller's ASSERT stop the test.
template <class T>
T* controlOf(uikit::BaseDialog& dialog, int id) {
    T* control = nullptr;
    EXPECT_TRUE(dialog.getControl(control, id)) << id;
    return control;
}

TEST(BringOnlineSegmentDialog, ListsTheSuppliesAndRoundTripsTheSettings) {
    NamedDevice<kBench> bench("Zeta bench", 1);
    NamedDevice<kSimulated> simulated("Alpha sim", 1);
    NamedDevice<kMeter> meter("Meter", 0);
    // Supplies spread over two channel managers, plus a meter that is no supply, show that the
    // list gathers across managers and filters on isPowerSupply.
    RawChannelManager first, second;
    first.addDevice("bench", &bench);
    first.addDevice("meter", &meter);
    second.addDevice("sim", &simulated);
    Platform::instance()->clear();
    Platform::instance()->addRawChannelManager(&first);
    Platform::instance()->addRawChannelManager(&second);

    TavrixAnalogBringOnlineTestSegment segment;
    // The segment stores the device class name, not the display name: BenchSupply is shown as Zeta
    // bench.
    segment.setPowerSupplyClass("BenchSupply");
    segment.setAbortOnError(1);
    QWidget parent;
    TavrixAnalogBringOnlineTestSegmentDialog dialog;
    ASSERT_EQ(dialog.makeDialog(&parent, static_cast<BaseObject*>(&segment)), 1);
    auto* list = controlOf<QComboBox>(dialog, TavrixAnalogBringOnlineTestSegmentDialog::kPowerSupplyListId);
    auto* abort = controlOf<QCheckBox>(dialog, TavrixAnalogBringOnlineTestSegmentDialog::kAbortOnErrorId);
    ASSERT_TRUE(list && abort);
    // Sorted by display name, so Alpha sim comes first; the meter is absent.
    EXPECT_THAT(itemTexts(*list), ElementsAre("Alpha sim", "Zeta bench"));  // sorted, supplies only

    // getCurrentValues copies the segment into the controls and setNewValues copies them back;
    // changing the controls alone changes nothing in the segment.
    dialog.getCurrentValues();
    EXPECT_EQ(list->currentText(), "Zeta bench");
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(abort->isChecked());

    list->setCurrentIndex(0);
    abort->setChecked(false);
    dialog.setNewValues();
    // Row 0 is Alpha sim, whose class SimulatedSupply is what gets written back.
    EXPECT_EQ(segment.powerSupplyClass(), "SimulatedSupply");
    EXPECT_EQ(segment.abortOnError(), 0);

    // A class no supply has: nothing selected, and nothing changed by it.
    segment.setPowerSupplyClass("Gone");
    dialog.getCurrentValues();
    // No supply has the class Gone, so nothing is selected, and with index -1 setNewValues leaves
    // the stored class as it was.
    EXPECT_EQ(list->currentIndex(), -1);
    dialog.setNewValues();
    EXPECT_EQ(segment.powerSupplyClass(), "Gone");

    // With one supply it is chosen and the list locked.
    Platform::instance()->removeRawChannelManager(&first);
    TavrixAnalogBringOnlineTestSegmentDialog single;
    ASSERT_EQ(single.makeDialog(&parent, static_cast<BaseObject*>(&segment)), 1);
    single.getCurrentValues();
    auto* onlyList = controlOf<QComboBox>(single, TavrixAnalogBringOnlineTestSegmentDialog::kPowerSupplyListId);
    EXPECT_EQ(onlyList->currentText(), "Alpha sim");
    EXPECT_FALSE(onlyList->isEnabled());
    // The platform is a singleton shared with other tests, so it is emptied here.
    Platform::instance()->clear();
}

TEST(CommunicationSegmentDialog, ListsTheFieldsAndVariablesAndRoundTripsTheSettings) {
    // Variables are added by internal name, value and display name; the list shows display names,
    // while selection works by internal name.
    VariableManager::instance()->reset();
    VariableManager::instance()->addNumberVariable("CycleTime", 2000, "Cycle time");
    VariableManager::instance()->addTextVariable("Version", "", "Firmware");

    TavrixAnalogCommunicationTestSegment segment;
    segment.setFieldNumber(0x1C);
    // Mode 1 shows as Write checked; choosing Read later stores mode 0.
    segment.setMode(1);
    segment.setVariableName("CycleTime");
    segment.setAbortOnError(1);
    segment.setOut2PosAsVel(0);
    QWidget parent;
    TavrixAnalogCommunicationTestSegmentDialog dialog;
    ASSERT_EQ(dialog.makeDialog(&parent, static_cast<BaseObject*>(&segment)), 1);
    using D = TavrixAnalogCommunicationTestSegmentDialog;
    auto* read = controlOf<QRadioButton>(dialog, D::kReadId);
    auto* write = controlOf<QRadioButton>(dialog, D::kWriteId);
    auto* fields = controlOf<QComboBox>(dialog, D::kFieldListId);
    auto* variables = controlOf<uikit::VariableComboBox>(dialog, D::kVariableListId);
    auto* abort = controlOf<QCheckBox>(dialog, D::kAbortOnErrorId);
    auto* velocity = controlOf<QCheckBox>(dialog, D::kOut2PosAsVelId);
    ASSERT_TRUE(read && write && fields && variables && abort && velocity);

    // 31 fields, ordered without regard to case, which the check repeats with QString's
    // case-insensitive compare.
    ASSERT_EQ(fields->count(), 31);
    const auto texts = itemTexts(*fields);
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    }));
    EXPECT_EQ(texts.front(), "Configuration - Chan 1");
    // Each item's data holds the field number, so the text found maps to the number the segment
    // stores, for example Start Pos - Chan 2 to 0x0D.
    EXPECT_EQ(fields->itemData(fields->findText("Save EEPROM to Factory Space")).toInt(), 0x42);
    EXPECT_EQ(fields->itemData(fields->findText("Start Pos - Chan 2")).toInt(), 0x0D);
    EXPECT_EQ(fields->findText("Security Release"), -1);  // commands the segment does not offer
    // The method's variables, then the host's own.
    EXPECT_THAT(itemTexts(*variables), ElementsAre("Cycle time", "Firmware", "_Time", "_TestStatus"));

    dialog.getCurrentValues();
    EXPECT_TRUE(write->isChecked());
    EXPECT_FALSE(read->isChecked());
    // Field 0x1C is selected by its number and shows as Cycle Time.
    EXPECT_EQ(fields->currentText(), "Cycle Time");
    EXPECT_EQ(variables->getSelectedInternalName(), "CycleTime");
    EXPECT_TRUE(abort->isChecked());
    EXPECT_FALSE(velocity->isChecked());

    read->setChecked(true);
    fields->setCurrentIndex(fields->findText("Firmware Version"));
    variables->selectByInternalName("Version");
    abort->setChecked(false);
    velocity->setChecked(true);
    dialog.setNewValues();
    EXPECT_EQ(segment.mode(), 0);
    // Firmware Version's item data, 0x47, is what setNewValues stores.
    EXPECT_EQ(segment.fieldNumber(), 0x47);
    EXPECT_EQ(segment.variableName(), "Version");
    EXPECT_EQ(segment.abortOnError(), 0);
    EXPECT_EQ(segment.out2PosAsVel(), 1);

    // A segment never configured selects no field and keeps its -1.
    TavrixAnalogCommunicationTestSegment fresh;
    TavrixAnalogCommunicationTestSegmentDialog other;
    ASSERT_EQ(other.makeDialog(&parent, static_cast<BaseObject*>(&fresh)), 1);
    other.getCurrentValues();
    EXPECT_EQ(controlOf<QComboBox>(other, D::kFieldListId)->currentIndex(), -1);
    other.setNewValues();
    EXPECT_EQ(fresh.fieldNumber(), -1);
    // Reset again so these variables do not reach later tests.
    VariableManager::instance()->reset();
}

// The folder changes only through Browse, which ends a choice with a
// separator; a cancelled choice changes nothing; only text variables can
// hold the serial number.
TEST(BackupSegmentDialog, BrowsesForTheFolderListsTextVariablesAndRoundTripsTheSettings) {
    using Dialog = TavrixAnalogBackupSettingsTestSegmentDialog;
    // Three folder answers queue up for the three Browse clicks and are used in order; the empty
    // optional is answered as a cancel.
    VariableManager::instance()->reset();
    VariableManager::instance()->addNumberVariable("CycleTime", 2000, "Cycle time");
    VariableManager::instance()->addTextVariable("SerialNumber", "", "Serial number");
    uikit::testing::ScopedScriptedAnswers answers;
    answers->answerFolderDialog(std::string("/srv/backups"));
    answers->answerFolderDialog(std::string("/srv/other/"));
    answers->answerFolderDialog(std::nullopt);

    TavrixAnalogBackupSettingsTestSegment segment;
    segment.setPath("/data/");
    segment.setSerialNumberVariable("SerialNumber");
    QWidget host;
    Dialog dialog;
    ASSERT_EQ(dialog.makeDialog(&host, static_cast<BaseObject*>(&segment)), 1);
    dialog.getCurrentValues();
    auto* path = controlOf<QPlainTextEdit>(dialog, Dialog::kPathId);
    auto* serials = controlOf<uikit::VariableComboBox>(dialog, Dialog::kSerialNumberListId);
    auto* browse = controlOf<QPushButton>(dialog, Dialog::kBrowseId);
    EXPECT_TRUE(path->isReadOnly());
    EXPECT_EQ(path->toPlainText(), "/data/");
    // Only the text variable is listed; the number variable CycleTime is left out.
    EXPECT_THAT(itemTexts(*serials), ElementsAre("Serial number"));
    EXPECT_EQ(serials->getSelectedInternalName(), "SerialNumber");

    browse->click();
    // The chosen /srv/backups gains a trailing separator; /srv/other/ already ends with one and
    // keeps only that one.
    EXPECT_EQ(path->toPlainText(), "/srv/backups/");
    EXPECT_EQ(segment.path(), "/data/") << "only setNewValues changes the segment";
    browse->click();
    EXPECT_EQ(path->toPlainText(), "/srv/other/");
    browse->click();  // cancelled
    EXPECT_EQ(path->toPlainText(), "/srv/other/");
    // folderDialogs records each request; each opens at the box's current text, so the second
    // starts from the first choice with its separator added.
    const auto asked = answers->folderDialogs();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].initialFolder, "/data/");
    EXPECT_EQ(asked[0].title, "Select Destination");
    EXPECT_EQ(asked[1].initialFolder, "/srv/backups/");

    // Only now does the browsed path reach the segment; the serial-number choice, untouched,
    // stays.
    dialog.setNewValues();
    EXPECT_EQ(segment.path(), "/srv/other/");
    EXPECT_EQ(segment.serialNumberVariable(), "SerialNumber");
    VariableManager::instance()->reset();
}

}  // namespace

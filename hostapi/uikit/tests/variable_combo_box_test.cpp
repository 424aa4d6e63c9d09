// The list of the host's variables in a segment's dialog.
#include <gtest/gtest.h>

#include <QStringList>

#include "testkit/variable_manager.h"
#include "uikit/variable_combo_box.h"

namespace uikit {
namespace {

// Gathers every item's display text in list order, so one assertion checks both which entries the
// box holds and their order.
QStringList itemTexts(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
    return texts;
}

class VariableComboBoxTest : public ::testing::Test {
protected:
    // The manager is reset before adding the two method variables, so each test starts from
    // exactly these two entries in this order; the box shows their display names, not the internal
    // names given first.
    void SetUp() override {
        manager->reset();
        manager->addTextVariable("SerialNumber", "", "Serial number");
        manager->addNumberVariable("CycleTime", 2000, "Cycle time");
    }
    // The manager is one shared instance, so resetting it here too keeps variables a test adds,
    // such as Batch, out of the tests that follow.
    void TearDown() override { manager->reset(); }
    VariableManager* manager = VariableManager::instance();
};

TEST_F(VariableComboBoxTest, FillListsOneKindAndConcatFillAppendsTheOther) {
    VariableComboBox box;
    box.fill(kVariableKindMethod, 0, -1);
    EXPECT_EQ(itemTexts(box), (QStringList{"Serial number", "Cycle time"}));
    // The system entries are appended after the method ones; the next fill empties the list again
    // and leaves only the two method entries.
    box.concatFill(kVariableKindSystem, 0, -1);
    EXPECT_EQ(itemTexts(box), (QStringList{"Serial number", "Cycle time", "_Time", "_TestStatus"}));
    box.fill(kVariableKindMethod, 0, -1);  // fill starts afresh
    EXPECT_EQ(box.count(), 2);
}

TEST_F(VariableComboBoxTest, AUnitClassListsOnlyTheVariablesOfThatClass) {
    manager->addTextVariable("Batch", "", "Batch");
    VariableComboBox box;
    box.fill(kVariableKindMethod, 0, kUnitClassText);
    // With the text unit class, the number variable CycleTime drops out and no system entry is
    // added, leaving only the two text variables.
    box.concatFill(kVariableKindSystem, 0, kUnitClassText);  // the host's own hold numbers
    EXPECT_EQ(itemTexts(box), (QStringList{"Serial number", "Batch"}));
}

TEST_F(VariableComboBoxTest, SelectsAndAnswersByInternalName) {
    VariableComboBox box;
    box.fill(kVariableKindMethod, 0, -1);
    box.concatFill(kVariableKindSystem, 0, -1);

    EXPECT_EQ(box.selectByInternalName("CycleTime"), 1);
    EXPECT_EQ(box.currentText(), "Cycle time");
    EXPECT_EQ(box.getSelectedInternalName(), "CycleTime");
    EXPECT_EQ(box.selectByInternalName("_TestStatus"), 1);
    EXPECT_EQ(box.getSelectedInternalName(), "_TestStatus");

    // A display name does not match, so the call returns 0 and the selected internal name reads
    // empty, not the _TestStatus selected before.
    EXPECT_EQ(box.selectByInternalName("Cycle time"), 0);  // a display name is no internal name
    EXPECT_EQ(box.getSelectedInternalName(), "");
}

}  // namespace
}  // namespace uikit

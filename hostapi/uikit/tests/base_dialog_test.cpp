/*
 * Tests BaseDialog through a template that holds a label, an edit and the standard OK and Cancel
 * buttons. The tests cover the order of the overridable steps when the dialog is made, translation
 * from string tables added on top of each other, enabling every control, and a modal run answered
 * by scripted answers that click a button. They also cover control placement in dialog units of
 * the dialog's font.
 */
#include "uikit/base_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "test_strings.h"
#include "uikit/testing/scripted_answers.h"

namespace {

using uikit::BaseDialog;
using uikit::testing::ScopedScriptedAnswers;
using uikit::testing::TestStringTable;

class TwoButtonTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_TEST"; }
    QSize sizeInDialogUnits() const override { return {120, 60}; }
    void build(BaseDialog& d) const override {
        // Rectangles are in dialog units, which the last test converts to pixels.
        d.addControl(1000, new QLabel("*label"), {5, 5, 100, 10});
        d.addControl(1001, new QLineEdit, {5, 20, 100, 12});
        d.addControl(uikit::kIdOkButton, new QPushButton("*ok"), {5, 40, 50, 14});
        d.addControl(uikit::kIdCancelButton, new QPushButton("*cancel"), {60, 40, 50, 14});
    }
};

// Records the order in which the base calls the overridable operations.
class RecordingDialog : public BaseDialog {
public:
    // Caption id 9001 is what translate looks up for the window title in the first test.
    explicit RecordingDialog(const uikit::DialogTemplate* t) : BaseDialog(t) { setCaptionId(9001); }
    void DoDataExchange() override {
        calls.push_back("DoDataExchange");
        // The result of getControl is kept so the test can check that binding found control 1001.
        boundEdit = getControl(edit, 1001);
    }
    void setupTranslationMap() override {
        calls.push_back("setupTranslationMap");
        addToTranslationMap(1000, 9002);
        addToTranslationMap(uikit::kIdOkButton, 9003);
    }
    void ok() override {
        calls.push_back("ok");
        BaseDialog::ok();
    }
    std::vector<std::string> calls;
    QLineEdit* edit = nullptr;
    bool boundEdit = false;
};

TEST(BaseDialog, InitialisationBindsControlsThenBuildsTheMapAndTranslateAppliesTheCurrentTable) {
    TwoButtonTemplate t;
    QWidget parent;  // outlives the dialog, which it would otherwise delete
    RecordingDialog dialog(&t);
    // makeDialog returns 1 on success, and the steps run in the order checked next, binding before
    // the map.
    ASSERT_EQ(dialog.makeDialog(&parent, nullptr), 1);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"DoDataExchange", "setupTranslationMap"}));
    EXPECT_TRUE(dialog.boundEdit);
    EXPECT_EQ(dialog.parentWidget(), &parent);
    // Given a parent, the dialog is a child widget of it rather than a window of its own.
    EXPECT_FALSE(dialog.isWindow());

    {
        TestStringTable english({{9001, "Caption"}, {9002, "Label text"}, {9003, "OK"}});
        dialog.translate();
        EXPECT_EQ(dialog.windowTitle(), "Caption");
        EXPECT_EQ(static_cast<QLabel*>(dialog.control(1000))->text(), "Label text");
        // control(1) is the OK button: kIdOkButton is mapped to 9003, which reads "OK".
        EXPECT_EQ(static_cast<QPushButton*>(dialog.control(1))->text(), "OK");
        // Unmapped controls keep their template text.
        EXPECT_EQ(static_cast<QPushButton*>(dialog.control(2))->text(), "*cancel");

        // A table added later shadows the ids it holds; the rest still come from before.
        TestStringTable other({{9002, "Beschriftung"}});
        dialog.translate();
        // 9002 now comes from the newer table, while 9003 still resolves to "OK" from the first
        // one.
        EXPECT_EQ(static_cast<QLabel*>(dialog.control(1000))->text(), "Beschriftung");
        EXPECT_EQ(static_cast<QPushButton*>(dialog.control(1))->text(), "OK");
    }
    // An id that the template never added gives null.
    EXPECT_EQ(dialog.control(4711), nullptr);
}

TEST(BaseDialog, EnableAllControlsReachesEveryControlWithAnId) {
    TwoButtonTemplate t;
    BaseDialog dialog(&t);
    ASSERT_EQ(dialog.makeDialog(nullptr, nullptr), 1);
    // 0 disables and 1 enables every control with an id, the label included.
    dialog.enableAllControls(0);
    for (int id : {1000, 1001, 1, 2}) EXPECT_FALSE(dialog.control(id)->isEnabled()) << id;
    dialog.enableAllControls(1);
    for (int id : {1000, 1001, 1, 2}) EXPECT_TRUE(dialog.control(id)->isEnabled()) << id;
}

// A modal run goes through the seam; the standard buttons end it with 1 and 2.
TEST(BaseDialog, ModalRunEndsWithTheCodeOfTheButtonPressed) {
    TwoButtonTemplate t;
    // OK is expected to end the run with 1 and Cancel with 2.
    for (const auto& [button, expected] : {std::pair{uikit::kIdOkButton, 1}, std::pair{uikit::kIdCancelButton, 2}}) {
        // A fresh answerer and dialog for each case, so the run count and the call list start
        // empty.
        ScopedScriptedAnswers answers;
        RecordingDialog dialog(&t);
        answers->answerDialog([button = button](QDialog& d) {
            auto& base = static_cast<BaseDialog&>(d);
            d.show();
            QTest::mouseClick(static_cast<QPushButton*>(base.control(button)), Qt::LeftButton);
            // The dialog's result after the click becomes doModal's return value.
            return d.result();
        });
        EXPECT_EQ(dialog.doModal(), expected);
        EXPECT_EQ(answers->dialogsRun(), 1);
        EXPECT_EQ(dialog.calls.front(), "DoDataExchange");
        // ok is the last call only when OK was pressed; Cancel never reaches it.
        EXPECT_EQ(dialog.calls.back() == "ok", button == uikit::kIdOkButton);
    }
}

TEST(BaseDialog, ControlsArePlacedInDialogUnitsOfTheDialogsFont) {
    TwoButtonTemplate t;
    BaseDialog dialog(&t);
    dialog.makeDialog(nullptr, nullptr);
    const QFontMetrics metrics(dialog.font());
    const QRect edit = dialog.control(1001)->geometry();
    // A horizontal dialog unit is a quarter of the average character width and a vertical one an
    // eighth of the line height; with an average width of 8 pixels, x = 5 * 8 / 4 = 10.
    EXPECT_EQ(edit.x(), 5 * metrics.averageCharWidth() / 4);
    EXPECT_EQ(edit.y(), 20 * metrics.height() / 8);
    EXPECT_EQ(edit.width(), 100 * metrics.averageCharWidth() / 4);
    // The template's 120 by 60 size scales the same way as the controls.
    EXPECT_EQ(dialog.size(), QSize(120 * metrics.averageCharWidth() / 4, 60 * metrics.height() / 8));
}

}  // namespace

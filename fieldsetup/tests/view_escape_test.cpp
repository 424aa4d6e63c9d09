// Escape on the views of the main window: the views are dialogs, and the key
// that rejects a dialog must leave a view where it is, with what it shows.
#include <QAbstractButton>
#include <QAbstractItemView>

#include "field_setup_fixture.h"

namespace fieldsetup::testing {
namespace {

class ViewEscapeTest : public FieldSetupTest {
protected:
    // The control of `view` that a user would type Escape into: an edit
    // field where the view has one, else another control that takes focus.
    static QWidget* focusTarget(SensorView* view) {
        QWidget* other = nullptr;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) == 0) continue;
            if (qobject_cast<QLineEdit*>(w) != nullptr) return w;
            if (other == nullptr) other = w;
        }
        return other;
    }
};

TEST_F(ViewEscapeTest, EscapeLeavesEveryViewShownAndUnchanged) {
    openMainWindow();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    for (int index = 0; index < MainFrame::kViewCount; ++index) {
        SCOPED_TRACE(index);
        frame->whenIdle([this, index] { frame->selectView(index); });
        ASSERT_TRUE(waitFor([&] {
            return frame->currentView() == index && !frame->isBusy() && !frame->isHoldingBack() && !frame->isAwaitingResult();
        }));
        SensorView* view = frame->view(index);
        QWidget* target = focusTarget(view);
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::OtherFocusReason);
        auto* edit = qobject_cast<QLineEdit*>(target);
        const QString textBefore = edit != nullptr ? edit->text() : QString();

        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->isVisible()) << target->metaObject()->className();
        EXPECT_EQ(frame->currentView(), index);
        if (edit != nullptr) {
            EXPECT_EQ(edit->text(), textBefore);
        }
    }
}

}  // namespace
}  // namespace fieldsetup::testing

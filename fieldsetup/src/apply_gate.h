#pragma once
// When a view's "Apply Changes" may write. A view writes only over values
// that its last refresh read in full: while a refresh runs, after one that
// failed part-way and once the values were cleared (the link went), what the
// view shows is blank or belongs to another moment, and Apply stays disabled
// whatever the user edits. Over a complete read a change of the user's
// enables Apply (unless it left an entry blank, where the view asks for
// that), and a write that ended well disables it again.
#include <QPointer>
#include <QPushButton>

namespace fieldsetup {

class ApplyGate {
public:
    // The button the gate enables and disables.
    void attach(QPushButton* button) {
        button_ = button;
        render();
    }

    // A refresh starts, failed or its values were cleared: the values shown
    // are not all the sensor's.
    void valuesPending() {
        complete_ = false;
        changed_ = false;
        filled_ = true;
        render();
    }
    // A refresh read every value.
    void valuesRead() {
        complete_ = true;
        changed_ = false;
        filled_ = true;
        render();
    }
    // The user changed an entry; `entriesFilled` is false while one is blank.
    void userChanged(bool entriesFilled = true) {
        changed_ = true;
        filled_ = entriesFilled;
        render();
    }
    // What the user changed is in the sensor.
    void changesWritten() {
        changed_ = false;
        render();
    }

    bool valuesComplete() const { return complete_; }
    bool mayWrite() const { return complete_ && filled_; }

    // Shows the state on the button again (after something else, such as
    // enabling all of a dialog's controls, changed it).
    void render() {
        if (button_ != nullptr) button_->setEnabled(complete_ && changed_ && filled_);
    }

private:
    QPointer<QPushButton> button_;
    bool complete_ = false;
    bool changed_ = false;
    bool filled_ = true;
};

}  // namespace fieldsetup

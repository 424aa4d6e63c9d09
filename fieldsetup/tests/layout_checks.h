#pragma once
// What a window's layout owes its user, checked on the widgets as they lie:
// no control covers another, and every control is in sight or can be
// scrolled into sight.
#include <QWidget>

#include <string>
#include <vector>

namespace fieldsetup::testing {

// A control of `window`: a widget the user reads or works (a label, a
// button, an edit, a list, a menu bar, a scroll bar, a plot), not the
// containers it sits in, and not the parts of a control (a list's header, a
// drop-down's edit).
struct PlacedControl {
    const QWidget* widget = nullptr;
    QRect rect;         // in the window's coordinates
    QRect visibleRect;  // what of it the containers around it leave in sight
    bool groupBox = false;
};
std::vector<PlacedControl> placedControls(const QWidget& window);

// "QPushButton 'Apply Changes' in OutputSetupView" for a failure message.
std::string describeControl(const QWidget* widget);

// The faults of a layout, one text each: two controls whose visible parts
// overlap (a group box may hold controls whole), a control cut off by the
// window or by a container that cannot scroll it into sight, a label or
// button whose text does not fit it.
std::vector<std::string> layoutFaults(const QWidget& window);

}  // namespace fieldsetup::testing

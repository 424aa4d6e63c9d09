#pragma once
// The title over a box of a view: its text centred in a sunken panel.
#include <QLabel>

namespace fieldsetup {

inline QLabel* newViewTitle(const char* text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

}  // namespace fieldsetup

#include "uikit/in_cell_editor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace uikit {
namespace {
constexpr int kVisibleItems = 10;
}

QRect cellRect(const QTableWidget* list, int row, int column) {
    return list->visualRect(list->model()->index(row, column));
}

void EditEnding::end(EditEnd how) {
    if (ended_) return;
    ended_ = true;
    if (onEnd_) onEnd_(how);
}

bool EditEnding::keyPressed(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: end(EditEnd::Keep); break;
        case Qt::Key_Escape: end(EditEnd::Drop); break;
        default: return false;
    }
    // Used up here, so that the dialog around does not press its default
    // button on Enter or close on Escape.
    event->accept();
    return true;
}

void EditEnding::focusLost(QFocusEvent* event) {
    // The editor's own drop-down or context menu takes the focus for a while,
    // and moves it about inside itself; the edit goes on. A click outside
    // closes the popup before it reaches anything else.
    if (event->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget() != nullptr) return;
    end(EditEnd::Keep);
}

InCellEditBox::InCellEditBox(QTableWidget* list, int row, int column, const QString& text, EditEndHandler onEnd)
    : QLineEdit(text, list->viewport()), ending_(std::move(onEnd)) {
    setFrame(true);
    setGeometry(cellRect(list, row, column));
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void InCellEditBox::keyPressEvent(QKeyEvent* event) {
    if (!ending_.keyPressed(event)) QLineEdit::keyPressEvent(event);
}

void InCellEditBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    ending_.focusLost(event);
}

InCellDropDown::InCellDropDown(QTableWidget* list, int row, int column, const std::vector<Item>& items, int selected,
                               EditEndHandler onEnd)
    : QComboBox(list->viewport()), ending_(std::move(onEnd)) {
    for (const Item& item : items) addItem(item.text, item.data);
    setCurrentIndex(selected);
    setMaxVisibleItems(kVisibleItems);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setGeometry(cellRect(list, row, column));
    show();
    setFocus(Qt::OtherFocusReason);
}

std::optional<int> InCellDropDown::selectedData() const {
    if (currentIndex() < 0) return std::nullopt;
    return currentData().toInt();
}

void InCellDropDown::keyPressEvent(QKeyEvent* event) {
    if (!ending_.keyPressed(event)) QComboBox::keyPressEvent(event);
}

void InCellDropDown::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    ending_.focusLost(event);
}

}  // namespace uikit

#pragma once
// Editors placed exactly over one cell of a report list, as children of the
// list: an edit box and a drop-down list. Enter ends the edit keeping the
// entry, Escape ends it dropping the entry, and losing the focus (to
// anything but the editor's own drop-down or context menu) ends it keeping
// the entry. The owner hears of the end once, through a callback, and then
// destroys the editor (later, not from inside the callback).
#include <QComboBox>
#include <QLineEdit>
#include <QRect>
#include <QTableWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace uikit {

enum class EditEnd { Keep, Drop };
using EditEndHandler = std::function<void(EditEnd)>;

// The cell's rectangle in the list's viewport, where an editor over it goes.
QRect cellRect(const QTableWidget* list, int row, int column);

// What the two editors share: the one call of the owner's handler, and the
// keys and focus changes that end an edit.
class EditEnding {
public:
    explicit EditEnding(EditEndHandler onEnd) : onEnd_(std::move(onEnd)) {}
    // Ends the edit; calls after the first do nothing.
    void end(EditEnd how);
    bool ended() const { return ended_; }
    // True when the key ended the edit (and is used up).
    bool keyPressed(QKeyEvent* event);
    void focusLost(QFocusEvent* event);

private:
    EditEndHandler onEnd_;
    bool ended_ = false;
};

class InCellEditBox : public QLineEdit {
public:
    // Bordered, holding `text` wholly selected, focused.
    InCellEditBox(QTableWidget* list, int row, int column, const QString& text, EditEndHandler onEnd);
    void end(EditEnd how) { ending_.end(how); }
    bool ended() const { return ending_.ended(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    EditEnding ending_;
};

class InCellDropDown : public QComboBox {
public:
    struct Item {
        QString text;
        int data = 0;
    };
    // The items in their order, `selected` selected (-1: none), focused; the
    // open list shows up to ten items and scrolls beyond.
    InCellDropDown(QTableWidget* list, int row, int column, const std::vector<Item>& items, int selected,
                   EditEndHandler onEnd);
    void end(EditEnd how) { ending_.end(how); }
    bool ended() const { return ending_.ended(); }
    // The data of the selected item, or nothing.
    std::optional<int> selectedData() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    EditEnding ending_;
};

}  // namespace uikit

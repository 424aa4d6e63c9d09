#pragma once
// A menu built in code: items are appended with an empty text and registered
// in the menu's translation map under a string id; translate() sets every
// item text of the menu and of its child menus. Items carry their command id.
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <vector>

namespace uikit {

class BaseMenu {
public:
    explicit BaseMenu(QMenuBar* bar);
    explicit BaseMenu(QMenu* popup);
    ~BaseMenu();
    BaseMenu(const BaseMenu&) = delete;
    BaseMenu& operator=(const BaseMenu&) = delete;

    // Appends a command item with an empty text.
    QAction* appendItem(int commandId);
    void appendSeparator();
    // Appends a popup entry (empty text) and returns its menu, which stays
    // owned by this menu's widget.
    QMenu* appendPopup();

    void addToTranslationMap(int commandId, int stringId);
    void addToTranslationMap(QMenu* popup, int stringId);
    // Takes ownership of a child menu, translated with this one.
    BaseMenu* addChildMenu(std::unique_ptr<BaseMenu> child);
    void translate();

    // The item with this command id, in this menu or a child; null if none.
    QAction* findCommand(int commandId) const;
    QWidget* widget() const { return widget_; }
    const std::vector<std::unique_ptr<BaseMenu>>& children() const { return children_; }

    // The command id an item carries (0 for separators and popup entries).
    static int commandIdOf(const QAction* action);

private:
    void markMnemonics();

    struct Entry {
        int commandId;   // 0 for a popup entry
        QMenu* popup;    // null for a command
        int stringId;
    };
    QWidget* widget_;
    std::vector<Entry> map_;
    std::vector<std::unique_ptr<BaseMenu>> children_;
};

}  // namespace uikit

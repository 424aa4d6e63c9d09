/*
 * BaseMenu wraps a menu bar or popup menu, appending actions that carry a command id in their
 * data, along with separators and submenus. Translation entries tie either a command id or a popup
 * to a string id. translate applies them, assigns mnemonics among this menu's own items, then
 * recurses into the child menus it owns. findCommand searches this menu's actions first, then each
 * child in turn.
 */
#include "uikit/base_menu.h"

#include <QAction>

#include "uikit/mnemonics.h"
#include "uikit/string_resources.h"

namespace uikit {

BaseMenu::BaseMenu(QMenuBar* bar) : widget_(bar) {}
BaseMenu::BaseMenu(QMenu* popup) : widget_(popup) {}
BaseMenu::~BaseMenu() = default;

QAction* BaseMenu::appendItem(int commandId) {
    // The action is parented to the menu widget, which owns it. Its text stays empty until
    // translate.
    auto* action = new QAction(QString(), widget_);
    action->setData(commandId);
    widget_->addAction(action);
    return action;
}

void BaseMenu::appendSeparator() {
    auto* separator = new QAction(widget_);
    separator->setSeparator(true);
    widget_->addAction(separator);
}

QMenu* BaseMenu::appendPopup() {
    auto* popup = new QMenu(widget_);
    widget_->addAction(popup->menuAction());
    return popup;
}

// A command entry has a null popup, and a popup entry has command id 0.
void BaseMenu::addToTranslationMap(int commandId, int stringId) { map_.push_back({commandId, nullptr, stringId}); }

void BaseMenu::addToTranslationMap(QMenu* popup, int stringId) { map_.push_back({0, popup, stringId}); }

// This menu takes ownership. The returned pointer lives as long as this menu.
BaseMenu* BaseMenu::addChildMenu(std::unique_ptr<BaseMenu> child) {
    children_.push_back(std::move(child));
    return children_.back().get();
}

void BaseMenu::translate() {
    for (const auto& entry : map_) {
        const QString text = loadQString(entry.stringId);
        if (entry.popup != nullptr) {
            entry.popup->setTitle(text);
        } else {
            // Every action with the id gets the text, not only the first.
            for (QAction* action : widget_->actions())
                if (commandIdOf(action) == entry.commandId) action->setText(text);
        }
    }
    // Mnemonics are chosen after the translated texts are in place, so the letters come from the
    // current language.
    markMnemonics();
    for (const auto& child : children_) child->translate();
}

void BaseMenu::markMnemonics() {
    std::vector<QAction*> items;
    std::vector<QString> texts;
    for (QAction* action : widget_->actions()) {
        // Separators are left out so that marked[i] lines up with items[i].
        if (action->isSeparator()) continue;
        items.push_back(action);
        texts.push_back(action->text());
    }
    const std::vector<QString> marked = withMnemonics(texts);
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->setText(marked[i]);
}

QAction* BaseMenu::findCommand(int commandId) const {
    for (QAction* action : widget_->actions())
        if (commandIdOf(action) == commandId) return action;
    for (const auto& child : children_)
        if (QAction* found = child->findCommand(commandId)) return found;
    return nullptr;
}

int BaseMenu::commandIdOf(const QAction* action) {
    // Separators and submenu entries report 0, as do actions whose data is not a number.
    if (action == nullptr || action->isSeparator() || action->menu() != nullptr) return 0;
    bool isNumber = false;
    const int id = action->data().toInt(&isNumber);
    return isNumber ? id : 0;
}

}  // namespace uikit

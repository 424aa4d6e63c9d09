/*
 * Tests menu translation and keyboard mnemonics. A menu bar holds a popup with two items and a
 * submenu, plus a top-level item; their texts start empty and come from a string table once
 * translate runs on the root menu. withMnemonics gives each text in a list a letter that no other
 * text in that list uses.
 */
#include "uikit/base_menu.h"

#include <gtest/gtest.h>

#include "test_strings.h"
#include "uikit/mnemonics.h"

namespace {

using uikit::BaseMenu;
using uikit::testing::TestStringTable;

TEST(BaseMenu, TranslateSetsItemsPopupsAndChildMenusFromTheTable) {
    QMenuBar bar;
    BaseMenu menu(&bar);
    QMenu* popupWidget = menu.appendPopup();
    // The BaseMenu around the popup takes its items and reaches translate only after addChildMenu
    // hands it to its parent.
    auto popup = std::make_unique<BaseMenu>(popupWidget);
    popup->appendItem(1078);
    popup->appendSeparator();
    popup->appendItem(1080);
    popup->addToTranslationMap(1078, 9108);
    popup->addToTranslationMap(1080, 9109);
    QMenu* sub = popup->appendPopup();
    auto subMenu = std::make_unique<BaseMenu>(sub);
    subMenu->appendItem(1083);
    subMenu->addToTranslationMap(1083, 9149);
    // A popup is mapped in its parent menu through its QMenu; items are mapped in their own menu
    // through their command id.
    popup->addToTranslationMap(sub, 9162);
    popup->addChildMenu(std::move(subMenu));
    menu.addToTranslationMap(popupWidget, 9110);
    menu.addChildMenu(std::move(popup));
    menu.appendItem(1100);
    menu.addToTranslationMap(1100, 9111);

    // findCommand on the root also finds items in nested menus: 1078, 1080 and 1083 all sit inside
    // the popup.
    for (int id : {1078, 1080, 1083, 1100}) {
        ASSERT_NE(menu.findCommand(id), nullptr) << id;
        EXPECT_TRUE(menu.findCommand(id)->text().isEmpty()) << id;
    }
    // 1099 was never added.
    EXPECT_EQ(menu.findCommand(1099), nullptr);

    TestStringTable strings({{9108, "Select Port"}, {9109, "Establish"}, {9110, "Communications"},
                             {9111, "Exit"}, {9149, "mm"}, {9162, "Length Units"}});
    menu.translate();
    // Each with its keyboard mnemonic among the items of its menu.
    EXPECT_EQ(menu.findCommand(1078)->text(), "&Select Port");
    EXPECT_EQ(menu.findCommand(1080)->text(), "&Establish");
    EXPECT_EQ(menu.findCommand(1083)->text(), "&mm");
    EXPECT_EQ(menu.findCommand(1100)->text(), "&Exit");
    EXPECT_EQ(popupWidget->title(), "&Communications");
    EXPECT_EQ(sub->title(), "&Length Units");
    // A popup's own action carries no command id, so it reads 0.
    EXPECT_EQ(BaseMenu::commandIdOf(popupWidget->menuAction()), 0);
}

TEST(Mnemonics, EachItemOfAMenuGetsALetterOfItsOwn) {
    // Each case is one menu's list of texts; for three "ab" items the first takes a, the second b,
    // and the third has no letter left and stays unmarked.
    const struct {
        std::vector<QString> texts;
        std::vector<QString> marked;
    } cases[] = {
        // First letters of words first, then any letter not taken.
        {{"Communications", "View", "Language", "Factory", "Help", "Exit"},
         {"&Communications", "&View", "&Language", "&Factory", "&Help", "&Exit"}},
        {{"Backup To File", "Restore From File", "Reset To Defaults", "Set As Defaults"},
         {"&Backup To File", "&Restore From File", "Reset &To Defaults", "&Set As Defaults"}},
        {{"mm", "in"}, {"&mm", "&in"}},
        {{"ab", "ab", "ab"}, {"&ab", "a&b", "ab"}},
        // A literal ampersand is doubled; a text's own mark is kept and
        // reserved before the others choose.
        {{"Save & Close", "&Close"}, {"&Save && Close", "&Close"}},
        {{"Cancel", "&Cancel"}, {"C&ancel", "&Cancel"}},
        {{"Refresh (F5)", "Réglage"}, {"&Refresh (F5)", "R&églage"}},
    };
    // Each list is marked as a whole, since a letter is unique only within the list it was chosen
    // from.
    for (const auto& c : cases) EXPECT_EQ(uikit::withMnemonics(c.texts), c.marked) << c.texts.front().toStdString();
}

}  // namespace

#include "uikit/base_menu.h"

#include <gtest/gtest.h>

#include "test_strings.h"

namespace {

using uikit::BaseMenu;
using uikit::testing::TestStringTable;

TEST(BaseMenu, TranslateSetsItemsPopupsAndChildMenusFromTheTable) {
    QMenuBar bar;
    BaseMenu menu(&bar);
    QMenu* popupWidget = menu.appendPopup();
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
    popup->addToTranslationMap(sub, 9162);
    popup->addChildMenu(std::move(subMenu));
    menu.addToTranslationMap(popupWidget, 9110);
    menu.addChildMenu(std::move(popup));
    menu.appendItem(1100);
    menu.addToTranslationMap(1100, 9111);

    for (int id : {1078, 1080, 1083, 1100}) {
        ASSERT_NE(menu.findCommand(id), nullptr) << id;
        EXPECT_TRUE(menu.findCommand(id)->text().isEmpty()) << id;
    }
    EXPECT_EQ(menu.findCommand(1099), nullptr);

    TestStringTable strings({{9108, "Select Port"}, {9109, "Establish"}, {9110, "Communications"},
                             {9111, "Exit"}, {9149, "mm"}, {9162, "Length Units"}});
    menu.translate();
    EXPECT_EQ(menu.findCommand(1078)->text(), "Select Port");
    EXPECT_EQ(menu.findCommand(1080)->text(), "Establish");
    EXPECT_EQ(menu.findCommand(1083)->text(), "mm");
    EXPECT_EQ(menu.findCommand(1100)->text(), "Exit");
    EXPECT_EQ(popupWidget->title(), "Communications");
    EXPECT_EQ(sub->title(), "Length Units");
    EXPECT_EQ(BaseMenu::commandIdOf(popupWidget->menuAction()), 0);
}

}  // namespace

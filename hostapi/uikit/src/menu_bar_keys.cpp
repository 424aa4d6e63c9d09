#include "uikit/menu_bar_keys.h"

#include <QProxyStyle>
#include <QShortcut>

namespace uikit {
namespace {

// The window's style with Alt navigation of the menu bar switched on: the
// menu bar handles the key itself when its style asks for it, which not
// every desktop style does.
class AltNavigationStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void enableMenuBarKeys(QMenuBar* bar) {
    auto* style = new AltNavigationStyle;
    style->setParent(bar);
    bar->setStyle(style);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        for (QAction* action : bar->actions())
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                bar->setActiveAction(action);
                return;
            }
    });
}

}  // namespace uikit

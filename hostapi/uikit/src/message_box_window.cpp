#include "uikit/message_box_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QSpacerItem>

#include <algorithm>

namespace uikit {
namespace {

struct ButtonChoice {
    int answer;
    const char* text;  // Qt's own text of the standard button
};

std::vector<ButtonChoice> buttonsOf(unsigned flags) {
    switch (flags & 0xF) {
        case platform::kMbOkCancel: return {{platform::kIdOk, "OK"}, {platform::kIdCancel, "Cancel"}};
        case platform::kMbAbortRetryIgnore:
            return {{platform::kIdAbort, "&Abort"}, {platform::kIdRetry, "&Retry"}, {platform::kIdIgnore, "&Ignore"}};
        case platform::kMbYesNoCancel:
            return {{platform::kIdYes, "&Yes"}, {platform::kIdNo, "&No"}, {platform::kIdCancel, "Cancel"}};
        case platform::kMbYesNo: return {{platform::kIdYes, "&Yes"}, {platform::kIdNo, "&No"}};
        case platform::kMbRetryCancel: return {{platform::kIdRetry, "&Retry"}, {platform::kIdCancel, "Cancel"}};
        default: return {{platform::kIdOk, "OK"}};
    }
}

QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & 0xF0) {
        case platform::kMbIconError: return QMessageBox::Critical;
        case platform::kMbIconQuestion: return QMessageBox::Question;
        case platform::kMbIconWarning: return QMessageBox::Warning;
        case platform::kMbIconInformation: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// Room the title bar takes besides the caption (icon, three buttons, the
// gaps between them and the margins), in title-bar heights: with 5, a short
// caption such as a method's name was still cut by the window manager.
constexpr int kTitleBarExtraHeights = 8;

}  // namespace

MessageBoxWindow::MessageBoxWindow(const MessageBoxQuestion& q)
    : QMessageBox(iconOf(q.flags), QString::fromStdString(q.caption), QString::fromStdString(q.text), NoButton,
                  q.owner) {
    // One role for all: the button box then keeps the order they are added
    // in, instead of ordering them by role as the platform's style would.
    for (const ButtonChoice& choice : buttonsOf(q.flags)) {
        const std::size_t index = buttons_.size();
        const QString text = index < q.buttonTexts.size() ? QString::fromStdString(q.buttonTexts[index])
                                                          : QCoreApplication::translate("QPlatformTheme", choice.text);
        buttons_.emplace_back(addButton(text, ActionRole), choice.answer);
    }
    setDefaultButton(qobject_cast<QPushButton*>(buttons_.front().first));
    // Escape closes as Cancel where there is one; a box of one button closes
    // with it; Abort Retry Ignore and Yes No must be answered, as their texts ask.
    if (QAbstractButton* cancel = buttonOf(platform::kIdCancel))
        setEscapeButton(cancel);
    else if (buttons_.size() == 1)
        setEscapeButton(buttons_.front().first);

    // The box sizes itself to its text and buttons; a spacer as wide as the
    // caption (in the bold face title bars commonly use) keeps the window
    // manager from eliding it.
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int captionWidth = title.horizontalAdvance(windowTitle()) + kTitleBarExtraHeights * title.height();
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
}

int MessageBoxWindow::answer() const {
    for (const auto& [button, answer] : buttons_)
        if (button == clickedButton()) return answer;
    return platform::kIdCancel;
}

std::vector<int> MessageBoxWindow::answers() const {
    std::vector<int> out;
    for (const auto& entry : buttons_) out.push_back(entry.second);
    return out;
}

QPoint MessageBoxWindow::placeClearOf(const QRect& ownerFrame, const QSize& box, const QRect& screen) {
    constexpr int kGap = 8;
    const auto clampX = [&](int x) { return std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - box.width())); };
    const auto clampY = [&](int y) { return std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - box.height())); };
    if (ownerFrame.bottom() + 1 + kGap + box.height() <= screen.bottom() + 1)
        return {clampX(ownerFrame.left()), ownerFrame.bottom() + 1 + kGap};
    if (ownerFrame.top() - kGap - box.height() >= screen.top())
        return {clampX(ownerFrame.left()), ownerFrame.top() - kGap - box.height()};
    if (ownerFrame.right() + 1 + kGap + box.width() <= screen.right() + 1)
        return {ownerFrame.right() + 1 + kGap, clampY(ownerFrame.top())};
    if (ownerFrame.left() - kGap - box.width() >= screen.left())
        return {ownerFrame.left() - kGap - box.width(), clampY(ownerFrame.top())};
    // No room anywhere: the bottom of the screen covers the least of the text.
    return {clampX(ownerFrame.left()), clampY(screen.bottom() + 1 - box.height())};
}

QAbstractButton* MessageBoxWindow::buttonOf(int answer) const {
    for (const auto& [button, a] : buttons_)
        if (a == answer) return button;
    return nullptr;
}

}  // namespace uikit

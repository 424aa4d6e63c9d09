#pragma once
// The window of a message box as the user sees it: as wide as its caption
// needs, so the title bar shows it whole, and with its buttons in the order
// that message texts name them ("Press Abort to exit, Retry to ..., or
// Ignore to ..."): OK Cancel, Abort Retry Ignore, Yes No Cancel, Yes No,
// Retry Cancel, the first one the default; the question's own button texts,
// where it gives them, in place of the standard ones.
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "uikit/modal_questions.h"

namespace uikit {

class MessageBoxWindow : public QMessageBox {
public:
    explicit MessageBoxWindow(const MessageBoxQuestion& question);

    // The answer (platform kIdOk, kIdRetry, ...) of the button that closed
    // the box; kIdCancel when it was closed without one.
    int answer() const;
    // The answers of the buttons, in the order they were added.
    std::vector<int> answers() const;
    QAbstractButton* buttonOf(int answer) const;

    // Where a box of size `box` goes so that the text of the window it
    // belongs to (a status window, `ownerFrame`) stays in sight: just below
    // it, else just above it, else beside it on the right, else on the left,
    // whichever first fits on `screen`; left-aligned (or top-aligned) with
    // the owner and kept on the screen.
    static QPoint placeClearOf(const QRect& ownerFrame, const QSize& box, const QRect& screen);

private:
    std::vector<std::pair<QAbstractButton*, int>> buttons_;
};

}  // namespace uikit

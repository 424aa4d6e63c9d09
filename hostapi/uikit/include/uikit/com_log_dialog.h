#pragma once
// The host's communications-log window: the lines a device has logged, in
// order, in a read-only list with a Close button. It takes what the log
// holds when it is initialised; the device may go on appending meanwhile.
#include <QListWidget>

#include "platform/line_list.h"
#include "uikit/base_dialog.h"

namespace uikit {

class ComLogDialog : public BaseDialog {
public:
    static constexpr int kLogListId = 1001;

    // `log` may be null (a device without a log): the list stays empty.
    ComLogDialog(QWidget* parent, platform::LineList* log);

    int OnInitDialog() override;
    void DoDataExchange() override;

    QListWidget* logLines() const { return lines_; }

private:
    platform::LineList* log_;
    QListWidget* lines_ = nullptr;
};

}  // namespace uikit

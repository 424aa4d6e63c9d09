/*
 * Shows a communications log in a list with a Close button, laid out by one fixed template shared
 * by every instance. Initialisation binds the list, copies a snapshot of the log's lines into it
 * and scrolls to the last line.
 */
#include "uikit/com_log_dialog.h"

#include <QPushButton>

namespace uikit {
namespace {

class ComLogTemplate : public DialogTemplate {
public:
    const char* name() const override { return "DLG_COMLOG"; }
    QSize sizeInDialogUnits() const override { return {300, 220}; }
    void build(BaseDialog& d) const override {
        auto* list = new QListWidget;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        d.addControl(ComLogDialog::kLogListId, list, {7, 7, 286, 180});
        auto* close = new QPushButton("Close");
        close->setDefault(true);
        // Close takes the OK id, so the dialog treats it as its OK button.
        d.addControl(kIdOkButton, close, {243, 196, 50, 16});
    }
};

const ComLogTemplate comLogTemplate;

}  // namespace

ComLogDialog::ComLogDialog(QWidget* parent, platform::LineList* log) : BaseDialog(&comLogTemplate, parent), log_(log) {
    setWindowTitle("Communications Log");
}

void ComLogDialog::DoDataExchange() { getControl(lines_, kLogListId); }

int ComLogDialog::OnInitDialog() {
    // The base runs DoDataExchange, which binds lines_ before it is filled. A null log leaves the
    // list empty.
    BaseDialog::OnInitDialog();
    if (log_ != nullptr)
        for (const std::string& line : log_->snapshot()) lines_->addItem(QString::fromStdString(line));
    lines_->scrollToBottom();
    return 1;
}

}  // namespace uikit

/*
 * Shows the device's communications log in a list and keeps the list in step with the log. A
 * dialog template lays out the list and its Clear and Save buttons in dialog units. DoDataExchange
 * fetches the list pointer, and every other method checks it or relies on it. Each refresh appends
 * only the lines from `nextLine_` on and trims the list to the log's capacity. Clear empties both
 * the device's log and the list. Resizing gives the list three tenths of the width and stacks the
 * buttons beside it.
 */
#include "communications_log_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "language/string_ids.h"
#include "main_frame.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

// DLG_DORVA_COMLOG: the log list with its two buttons beside it.
class CommunicationsLogTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_DORVA_COMLOG"; }
    QSize sizeInDialogUnits() const override { return {375, 277}; }
    void build(uikit::BaseDialog& d) const override {
        auto* list = new QListWidget;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);  // thousands of one-line rows
        d.addControl(CommunicationsLogView::kLogListId, list, {7, 7, 110, 263});
        d.addControl(CommunicationsLogView::kClearButtonId, new QPushButton, {125, 7, 70, 14});
        d.addControl(CommunicationsLogView::kSaveButtonId, new QPushButton, {125, 25, 70, 14});
    }
};

// One template object at namespace scope serves every view and outlives them; the views hold its
// address.
const CommunicationsLogTemplate communicationsLogTemplate;

}  // namespace

CommunicationsLogView::CommunicationsLogView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_)
    : SensorView(mainWindow_, device_, &communicationsLogTemplate), log(device_->getCommunicationsLog()) {}

void CommunicationsLogView::setupTranslationMap() {
    addToTranslationMap(kClearButtonId, text::kClearContents);
    addToTranslationMap(kSaveButtonId, text::kSaveToDisk);
}

void CommunicationsLogView::DoDataExchange() { getControl(logLines_, kLogListId); }

int CommunicationsLogView::OnInitDialog() {
    SensorView::OnInitDialog();
    QPushButton* clear = nullptr;
    QPushButton* save = nullptr;
    // A button is connected only when getControl finds it. The view is the connection's context,
    // so the connection ends with the view.
    if (getControl(clear, kClearButtonId)) connect(clear, &QPushButton::clicked, this, [this] { clearContents(); });
    if (getControl(save, kSaveButtonId)) connect(save, &QPushButton::clicked, this, [this] { saveToDisk(); });
    return 1;
}

void CommunicationsLogView::getCurrentValues() {
    // Repainting is held off while rows are added, so a large batch causes one repaint instead of
    // one per row.
    logLines_->setUpdatesEnabled(false);
    const std::size_t end = log->endIndex();
    for (const auto& line : log->linesFrom(nextLine_)) logLines_->addItem(QString::fromStdString(line));
    // The next refresh starts at the end index read before fetching the lines.
    nextLine_ = end;
    // The list shows what the device keeps, its latest lines.
    const std::size_t kept = log->capacity();
    // A capacity of 0 means no trimming. With a capacity of 1000 and 1050 rows, the first 50 rows,
    // the oldest, are removed.
    if (kept != 0 && static_cast<std::size_t>(logLines_->count()) > kept)
        logLines_->model()->removeRows(0, logLines_->count() - static_cast<int>(kept));
    logLines_->setUpdatesEnabled(true);
    logLines_->update();
}

void CommunicationsLogView::clearContents() {
    log->clear();
    // The log's index need not restart at 0 after clearing, so `nextLine_` takes whatever end
    // index the log now reports.
    nextLine_ = log->endIndex();
    logLines_->clear();
}

void CommunicationsLogView::saveToDisk() {
    const auto path = uikit::fileDialog({mainWindow, true, "txt", uikit::loadString(text::kTextFilesFilter), "",
                                         uikit::kOfnHideReadOnly | uikit::kOfnOverwritePrompt});
    // The dialog gives no path when it is cancelled, and nothing is written.
    if (!path) return;
    std::FILE* file = std::fopen(path->c_str(), "w");
    if (file == nullptr) {
        uikit::messageBox(uikit::formatString(text::kUnableToOpenFile, *path, errno), platform::kMbOk, mainWindow);
        return;
    }
    bool written = true;
    for (int i = 0; i < logLines_->count(); ++i) {
        const std::string line = logLines_->item(i)->text().toStdString();
        // Once a write fails, `written` stays false and the later fprintf calls are skipped by the
        // short-circuit.
        written = written && std::fprintf(file, "%s\r\n", line.c_str()) >= 0;
    }
    // errno is taken before fclose, which could change it.
    const int writeError = written ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    // A write that fails on the way (a full disk) is told like a failed open.
    if (!written || !closed)
        uikit::messageBox(uikit::formatString(text::kUnableToOpenFile, *path, written ? errno : writeError), platform::kMbOk, mainWindow);
}

void CommunicationsLogView::translate() {
    SensorView::translate();
    placeButtons();  // the texts may need other widths
}

void CommunicationsLogView::resizeEvent(QResizeEvent* event) {
    SensorView::resizeEvent(event);
    if (logLines_ == nullptr) return;
    const QPoint corner = logLines_->pos();
    // The list keeps its top-left corner and reaches the bottom. At a width of 1000, it becomes
    // 300 pixels wide.
    logLines_->setGeometry(corner.x(), corner.y(), width() * 3 / 10, height() - corner.y());
    placeButtons();
}

void CommunicationsLogView::placeButtons() {
    if (logLines_ == nullptr) return;
    // A column beside the list, whatever its width, from the template's
    // heights down; each button as large as its template place or its text
    // needs.
    const int left = logLines_->geometry().right() + 1 + logLines_->x();
    // Four vertical dialog units, converted to pixels, separate the buttons.
    const int spacing = toPixels(QSize(0, 4)).height();
    int below = 0;
    for (int id : {kClearButtonId, kSaveButtonId}) {
        QWidget* button = control(id);
        if (button == nullptr) continue;
        const QSize hint = button->sizeHint();
        // A button only grows and never moves above its template place or into the button above
        // it.
        button->setGeometry(left, std::max(button->y(), below), std::max(button->width(), hint.width()),
                            std::max(button->height(), hint.height()));
        below = button->geometry().bottom() + 1 + spacing;
    }
}

}  // namespace fieldsetup

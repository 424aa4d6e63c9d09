/*
 * BaseDialog builds a Qt dialog from a DialogTemplate, placing widgets at positions given in
 * dialog units that are scaled to pixels by the dialog's font. Widgets placed with a non-negative
 * id are kept in a map, which serves lookup, translation and enabling, and buttons with the OK or
 * Cancel id close the dialog with the matching result. makeDialog embeds the dialog in a parent,
 * builds it and initialises it. doModal does any of that still outstanding, then runs the dialog
 * through runModalDialog. translate sets the caption and control texts from the string ids that
 * OnInitDialog collects.
 */
#include "uikit/base_dialog.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"

namespace uikit {

BaseDialog::BaseDialog(const DialogTemplate* dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(dialogTemplate) {}

BaseDialog::~BaseDialog() = default;

// A dialog unit is a quarter of the average character width across and an eighth of the line
// height down, with integer division. For example, with an 8-pixel width and 16-pixel height, (7,
// 7, 286, 180) becomes (14, 14, 572, 360). Both bases are at least 1.
QRect BaseDialog::toPixels(const QRect& dialogUnits) const {
    const QFontMetrics metrics(font());
    const int baseX = std::max(1, metrics.averageCharWidth());
    const int baseY = std::max(1, metrics.height());
    return QRect(dialogUnits.x() * baseX / 4, dialogUnits.y() * baseY / 8, dialogUnits.width() * baseX / 4,
                 dialogUnits.height() * baseY / 8);
}

QSize BaseDialog::toPixels(const QSize& dialogUnits) const {
    // Converting a rect at the origin makes sizes follow the same rounding as positions.
    return toPixels(QRect(QPoint(0, 0), dialogUnits)).size();
}

void BaseDialog::placeControl(int id, QWidget* widget, const QRect& dialogUnits) {
    widget->setParent(this);
    widget->setGeometry(toPixels(dialogUnits));
    // A negative id places the widget without registering it. A repeated id replaces the earlier
    // widget in the map.
    if (id >= 0) {
        controls_[id] = widget;
        widget->setProperty("controlId", id);
    }
    // Only buttons are wired, and only for the two closing ids.
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
        if (id == kIdOkButton) connect(button, &QAbstractButton::clicked, this, [this] { ok(); });
        if (id == kIdCancelButton) connect(button, &QAbstractButton::clicked, this, [this] { cancel(); });
    }
}

bool BaseDialog::buildFromTemplate() {
    // Building happens once, so a second call does not add every control again.
    if (built_) return true;
    if (template_ == nullptr) return false;
    template_->build(*this);
    resize(toPixels(template_->sizeInDialogUnits()));
    built_ = true;
    return true;
}

// The second argument is ignored. A failed build returns 0 before any initialisation runs.
int BaseDialog::makeDialog(QWidget* parent, void*) {
    if (parent != nullptr) {
        setParent(parent);
        setWindowFlags(Qt::Widget);  // a child of the window, not a window of its own
    }
    if (!buildFromTemplate()) return 0;
    return OnInitDialog();
}

// The translation map is cleared before it is refilled, so initialising twice does not double its
// entries.
int BaseDialog::OnInitDialog() {
    DoDataExchange();
    translationMap_.clear();
    setupTranslationMap();
    initialised_ = true;
    return 1;
}

int BaseDialog::doModal() {
    // A dialog that cannot be built reports Cancel without being shown.
    if (!built_ && !buildFromTemplate()) return kDialogCancel;
    if (!initialised_) OnInitDialog();
    setModal(true);
    return runModalDialog(*this);
}

QWidget* BaseDialog::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void BaseDialog::addToTranslationMap(int controlId, int stringId) { translationMap_.emplace_back(controlId, stringId); }

void BaseDialog::translate() {
    // A captionId_ of zero leaves the title as it is. Entries whose control id was never
    // registered are skipped.
    if (captionId_ != 0) setWindowTitle(loadQString(captionId_));
    for (const auto& [controlId, stringId] : translationMap_)
        if (QWidget* c = control(controlId)) setControlText(c, loadQString(stringId));
}

void BaseDialog::enableAllControls(int flag) {
    for (const auto& [id, widget] : controls_) widget->setEnabled(flag != 0);
}

void BaseDialog::ok() { done(kDialogOk); }

void BaseDialog::cancel() { done(kDialogCancel); }

void setControlText(QWidget* control, const QString& text) {
    // QTextEdit is tested after QPlainTextEdit. Any other widget gets the text as its window
    // title, and a null control is ignored.
    if (auto* button = dynamic_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = dynamic_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = dynamic_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* line = dynamic_cast<QLineEdit*>(control))
        line->setText(text);
    else if (auto* plain = dynamic_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* rich = dynamic_cast<QTextEdit*>(control))
        rich->setPlainText(text);
    else if (control != nullptr)
        control->setWindowTitle(text);
}

}  // namespace uikit

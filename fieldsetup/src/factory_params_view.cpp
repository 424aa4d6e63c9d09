/*
 * Shows the sensor's factory parameters in a three-column table (label, value, unit), one row per
 * parameter, and lets the user edit the value cell in place. getCurrentValues starts a read
 * sequence: each readField completion comes back through onRequestComplete, which decodes the
 * field, shows it and asks for the next step until fp::kSteps steps are read. applyChanges builds
 * one write per step and hands them to startWriteAndStore, whose results return through the same
 * onRequestComplete in Mode::Write. mode_ and step_ carry the state of the running sequence, and
 * applyGate_ is told when values are pending, read, changed or written.
 */
#include "factory_params_view.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "program_values.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace {

namespace fp = sensorlink::factory;

// DLG_DORVA_FACTORYPARAMS: the parameter list and the Apply button.
class FactoryParamsTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "DLG_DORVA_FACTORYPARAMS"; }
    QSize sizeInDialogUnits() const override { return {353, 255}; }
    void build(uikit::BaseDialog& d) const override {
        auto* list = new QTableWidget;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false);
        list->verticalHeader()->hide();
        list->horizontalHeader()->setSectionsClickable(false);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        d.addControl(FactoryParamsView::kListId, list, {7, 7, 339, 200});
        d.addControl(FactoryParamsView::kApplyButtonId, new QPushButton("*Apply Changes"), {126, 220, 100, 18});
    }
};

const FactoryParamsTemplate factoryParamsTemplate;

}  // namespace

// params_ takes the view's length unit and a loader that turns string ids into text.
FactoryParamsView::FactoryParamsView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_)
    : SensorView(mainWindow_, device_, &factoryParamsTemplate),
      params_(lengthUnit, [](int id) { return uikit::loadString(id); }) {}

// An open editor ends here, while the list it belongs to still stands.
FactoryParamsView::~FactoryParamsView() { endEdit(uikit::EditEnd::Drop); }

void FactoryParamsView::setupTranslationMap() { addToTranslationMap(kApplyButtonId, fp::sid::kApplyChanges); }

void FactoryParamsView::DoDataExchange() {
    getControl(list_, kListId);
    getControl(applyButton_, kApplyButtonId);
}

int FactoryParamsView::OnInitDialog() {
    SensorView::OnInitDialog();
    list_->setColumnCount(3);
    list_->setHorizontalHeaderLabels({QString(), QString(), QString()});
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->horizontalHeader()->setStretchLastSection(false);
    // Rows are the font height plus 8 pixels, e.g. a 16-pixel font gives 24-pixel rows.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 8);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner width is split evenly and the remainder goes unused: 300 pixels with a 1-pixel
    // frame gives 298, so three columns of 99 with 1 pixel left.
    const int w = list_->width() - 2 * list_->frameWidth();
    for (int c = 0; c < 3; ++c) list_->setColumnWidth(c, w / 3);
    // Every cell gets an item here, because translate and showValues call setText on item(r, c)
    // directly, and QTableWidget returns null for a cell without one.
    list_->setRowCount(fp::kRowCount);
    for (int r = 0; r < fp::kRowCount; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(c == kItemColumn ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
            list_->setItem(r, c, item);
        }
    }
    // The list's click notification comes with the button's release, where
    // the press has already taken the focus from an open editor.
    list_->viewport()->installEventFilter(this);
    connect(applyButton_, &QPushButton::clicked, this, [this] { applyChanges(); });
    applyGate_.attach(applyButton_);
    return 1;
}

bool FactoryParamsView::eventFilter(QObject* watched, QEvent* event) {
    // Only left-button releases on the list's viewport open an editor; every event still goes on
    // to the base filter and is not consumed here.
    if (list_ != nullptr && watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) listClicked(mouse->position().toPoint());
    }
    return SensorView::eventFilter(watched, event);
}

void FactoryParamsView::translate() {
    // The unit goes to params_ first, since unitText is asked with params_.lengthUnit(); a unit id
    // of 0 leaves the unit cell empty.
    params_.setLengthUnit(lengthUnit);
    list_->setHorizontalHeaderLabels({uikit::loadQString(fp::sid::kDataItem), uikit::loadQString(fp::sid::kValue),
                                      uikit::loadQString(fp::sid::kUnit)});
    for (int r = 0; r < fp::kRowCount; ++r) {
        list_->item(r, kItemColumn)->setText(uikit::loadQString(fp::labelText(r)));
        const int unit = fp::unitText(r, params_.lengthUnit());
        list_->item(r, kUnitColumn)->setText(unit != 0 ? uikit::loadQString(unit) : QString());
    }
    SensorView::translate();
}

void FactoryParamsView::showValues() {
    for (int r = 0; r < fp::kRowCount; ++r)
        list_->item(r, kValueColumn)->setText(QString::fromStdString(params_.text(r)));
}

void FactoryParamsView::clearValues() {
    mode_ = Mode::Idle;  // a sequence that was filling them is abandoned
    // Drop discards whatever the open editor holds.
    endEdit(uikit::EditEnd::Drop);
    params_.clear();
    showValues();
    applyGate_.valuesPending();
}

void FactoryParamsView::getCurrentValues() {
    // Values are blanked and the gate set to pending, so Apply waits for a full read; step 0 is
    // requested here and the rest follow from onRequestComplete.
    postBusy(1);
    endEdit(uikit::EditEnd::Drop);
    params_.setLengthUnit(lengthUnit);
    params_.clear();
    showValues();
    applyGate_.valuesPending();
    step_ = 0;
    mode_ = Mode::Read;
    readField(fp::fieldOfStep(step_));
}

void FactoryParamsView::listClicked(const QPoint& position) {
    // Keep takes the open edit's value even when the click misses a value cell and no new editor
    // opens.
    endEdit(uikit::EditEnd::Keep);
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid() || index.column() != kValueColumn) return;
    openEditor(index.row());
}

void FactoryParamsView::openEditor(int row) {
    // Remembered for editEnded, which stores the value into this row.
    editedRow_ = row;
    auto onEnd = [this](uikit::EditEnd how) { editEnded(how); };
    // The row decides the editor; a drop-down is filled with params_'s choices and their data,
    // starting at the row's initial choice.
    if (fp::editorOf(row) == fp::Editor::EditBox) {
        editor_ = new uikit::InCellEditBox(list_, row, kValueColumn, list_->item(row, kValueColumn)->text(), onEnd);
    } else {
        std::vector<uikit::InCellDropDown::Item> items;
        for (const auto& choice : params_.choices(row)) items.push_back({QString::fromStdString(choice.text), choice.data});
        editor_ = new uikit::InCellDropDown(list_, row, kValueColumn, items, params_.initialChoice(row), onEnd);
    }
    editor_->setFont(font());
}

void FactoryParamsView::endEdit(uikit::EditEnd how) {
    // editor_ is a QPointer, so once the editor is destroyed it reads null, neither cast matches
    // and nothing happens.
    if (auto* box = dynamic_cast<uikit::InCellEditBox*>(editor_.data()))
        box->end(how);
    else if (auto* dropDown = dynamic_cast<uikit::InCellDropDown*>(editor_.data()))
        dropDown->end(how);
}

void FactoryParamsView::editEnded(uikit::EditEnd how) {
    // editor_ is cleared first so that later endEdit calls find no open editor.
    QWidget* editor = editor_;
    editor_ = nullptr;
    if (how == uikit::EditEnd::Keep) {
        if (auto* box = dynamic_cast<uikit::InCellEditBox*>(editor)) {
            params_.endTextEdit(editedRow_, box->text().toStdString());
        } else if (auto* dropDown = dynamic_cast<uikit::InCellDropDown*>(editor)) {
            // A drop-down with no selection leaves the value as it was.
            if (const auto data = dropDown->selectedData()) params_.choose(editedRow_, *data);
        }
        showValues();
        // The gate learns whether every row now holds a value; firstBlankRow is negative when none
        // is blank.
        applyGate_.userChanged(params_.firstBlankRow() < 0);
    }
    // The end may come from inside the editor's own event handling: it goes
    // once that is over. The list takes the focus first, so that hiding the
    // editor hands it nowhere else.
    if (editor->hasFocus()) list_->setFocus(Qt::OtherFocusReason);
    editor->hide();
    editor->deleteLater();
}

void FactoryParamsView::applyChanges() {
    endEdit(uikit::EditEnd::Keep);
    // Keep first, so the text being typed counts; no write while a sequence runs or before a
    // complete read.
    if (mode_ != Mode::Idle || !applyGate_.valuesComplete()) return;
    if (params_.firstBlankRow() >= 0) {
        statusText = uikit::loadString(fp::sid::kEntryRequired);
        postStatusText();
        return;
    }
    std::vector<sensorlink::FieldWrite> writes;
    // One write per step, in step order, so the fields go back in the order they were read.
    for (int step = 0; step < fp::kSteps; ++step) writes.push_back({fp::fieldOfStep(step), params_.valueToWrite(step)});
    mode_ = Mode::Write;
    startWriteAndStore(std::move(writes));
}

void FactoryParamsView::onRequestComplete(int result) {
    // A result while no request of a sequence is outstanding belongs to no
    // step.
    if (mode_ == Mode::Idle) return;
    // Cleared so that only a message of this result is posted.
    statusText.clear();
    const uint8_t field = fp::fieldOfStep(step_);
    switch (mode_) {
        case Mode::Read:
            // Anything but 1 abandons the read: the status names the failing field and a reconnect
            // is requested.
            if (result != 1) {
                mode_ = Mode::Idle;
                postBusy(0);
                statusText = uikit::formatString(fp::sid::kErrorReadingField, field);
                requestReconnect();
                break;
            }
            params_.decode(step_, getField(field));
            showValues();
            // After step 0 decodes, step_ becomes 1 and that step's field is requested; the read
            // ends only when step_ reaches fp::kSteps.
            if (++step_ < fp::kSteps) {
                readField(fp::fieldOfStep(step_));
                break;
            }
            mode_ = Mode::Idle;
            postBusy(0);
            applyGate_.valuesRead();
            statusText = uikit::loadString(fp::sid::kCommunicationsComplete);
            sequenceSucceeded();
            break;
        case Mode::Write:
            // An outcome comes only when the whole write-and-store is over; until then mode_ stays
            // Write and each result is just posted.
            if (const auto outcome = takeWriteAndStoreResult(result)) {
                mode_ = Mode::Idle;
                // A failed Apply keeps the entries and the button for another try.
                if (outcome->ok()) applyGate_.changesWritten();
                result = finishWriteAndStore(*outcome);
            }
            break;
        case Mode::Idle: break;
    }
    // At the end of a write-and-store this posts finishWriteAndStore's result rather than the raw
    // one.
    postResult(result);
    if (!statusText.empty()) postStatusText();
}

}  // namespace fieldsetup

#pragma once
// The dialog base class: a modeless child dialog or a modal dialog built from
// its template, controls kept by numeric id, and a translation map (control
// id -> string id) with a caption id that translate() applies from the
// current language's string table.
#include <QDialog>

#include <map>
#include <string>
#include <vector>

#include "basekit/runtime_class.h"
#include "uikit/dialog_template.h"

namespace uikit {

// The control ids of the two standard buttons.
constexpr int kIdOkButton = 1;
constexpr int kIdCancelButton = 2;
// Result codes of a modal run.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

// A BaseObject too, so that a brick's factory can hand a dialog to the host
// as an object; the host reaches the window with dynamic_cast.
class BaseDialog : public QDialog, public BaseObject {
public:
    explicit BaseDialog(const DialogTemplate* dialogTemplate = nullptr, QWidget* parent = nullptr);
    ~BaseDialog() override;

    // The virtual operations, in the host's slot order.
    // Creates the dialog from its template as a modeless child of `parent`
    // and initialises it; returns 1 on success.
    virtual int makeDialog(QWidget* parent, void* object);
    virtual void losingFocus() {}
    virtual void gainingFocus() {}
    virtual void getCurrentValues() {}
    virtual void setNewValues() {}
    virtual void* getGenericPointer() { return genericPointer_; }
    virtual void setGenericPointer(void* pointer) { genericPointer_ = pointer; }
    // Sets the caption and every mapped control's text from the string table.
    virtual void translate();
    virtual int isDirty() { return dirty_; }
    virtual void makeDirty(int flag) { dirty_ = flag ? 1 : 0; }
    virtual void enableAllControls(int flag);
    // Registers the dialog's pairs; called by OnInitDialog after the map is
    // emptied.
    virtual void setupTranslationMap() {}
    // Close a modal run with OK or Cancel.
    virtual void ok();
    virtual void cancel();

    // Dialog initialisation: binds the controls (DoDataExchange) and sets up
    // the translation map. Called once the controls exist.
    virtual int OnInitDialog();
    virtual void DoDataExchange() {}

    // Builds from the template (if not built yet), initialises and runs the
    // dialog modally through the modal-question seam; returns kDialogOk or
    // kDialogCancel (or another code the dialog ended with).
    int doModal();

    // Controls.
    QWidget* control(int id) const;
    template <class T>
    bool getControl(T*& member, int id) const {
        member = dynamic_cast<T*>(control(id));
        return member != nullptr;
    }
    template <class T>
    void freeControl(T*& member) const {
        member = nullptr;
    }
    // Adds a control at a place in dialog units; id -1 for controls that are
    // never addressed (labels).
    template <class W>
    W* addControl(int id, W* widget, const QRect& dialogUnits) {
        placeControl(id, widget, dialogUnits);
        return widget;
    }
    QRect toPixels(const QRect& dialogUnits) const;
    QSize toPixels(const QSize& dialogUnits) const;

    // Translation map.
    void addToTranslationMap(int controlId, int stringId);
    void setCaptionId(int stringId) { captionId_ = stringId; }
    int captionId() const { return captionId_; }
    const std::vector<std::pair<int, int>>& translationMap() const { return translationMap_; }

    const DialogTemplate* dialogTemplate() const { return template_; }
    bool isBuilt() const { return built_; }

protected:
    // For dialogs whose template is made after the base: set before makeDialog.
    void setDialogTemplate(const DialogTemplate* dialogTemplate) { template_ = dialogTemplate; }
    // Builds the controls from the template; returns false without one.
    bool buildFromTemplate();
    void reject() override { cancel(); }
    void accept() override { ok(); }

private:
    void placeControl(int id, QWidget* widget, const QRect& dialogUnits);

    const DialogTemplate* template_;
    std::map<int, QWidget*> controls_;
    std::vector<std::pair<int, int>> translationMap_;
    int captionId_ = 0;
    int dirty_ = 0;
    void* genericPointer_ = nullptr;
    bool built_ = false;
    bool initialised_ = false;
};

// Sets the visible text of a control of any kind.
void setControlText(QWidget* control, const QString& text);

}  // namespace uikit

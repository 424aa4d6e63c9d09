#pragma once
// A dialog template: the controls of one dialog, built in code into a
// BaseDialog, each kept under its numeric control id. Positions and sizes
// are in dialog units (a quarter of the average character width across, an
// eighth of the character height down), so that a dialog scales with its font.
#include <QRect>
#include <QSize>

namespace uikit {

class BaseDialog;

class DialogTemplate {
public:
    virtual ~DialogTemplate() = default;
    virtual const char* name() const = 0;
    virtual QSize sizeInDialogUnits() const = 0;
    // The controls' template texts; captions and mapped texts come from
    // translate() later.
    virtual void build(BaseDialog& dialog) const = 0;
};

}  // namespace uikit

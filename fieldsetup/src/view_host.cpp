#include "view_host.h"

#include "uikit/base_dialog.h"

namespace fieldsetup {

ViewHost::ViewHost(uikit::BaseDialog* view, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The template's size is the least room the view's controls need.
    view->setMinimumSize(view->toPixels(view->dialogTemplate()->sizeInDialogUnits()));
    setWidget(view);
}

}  // namespace fieldsetup

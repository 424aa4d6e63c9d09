#pragma once
// The place a view takes in a window: a scroll area over the view's
// rectangle. Where the rectangle is larger than the view's template the
// view fills it; where a small screen or a large scale factor leaves less
// room, the view keeps its template's size and scrolls, so that no control
// of it is cut off or lies under the controls beside it.
#include <QScrollArea>

namespace uikit {
class BaseDialog;
}

namespace fieldsetup {

class ViewHost : public QScrollArea {
public:
    // `view`, built from its template, becomes the area's content.
    ViewHost(uikit::BaseDialog* view, QWidget* parent);
};

}  // namespace fieldsetup

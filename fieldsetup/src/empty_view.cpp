/*
 * Gives the view a dialog template that carries only a name and a fixed size and adds no controls.
 */
#include "empty_view.h"

namespace fieldsetup {
namespace {

class EmptyTemplate : public uikit::DialogTemplate {
public:
    explicit EmptyTemplate(const char* name) : name_(name) {}
    const char* name() const override { return name_; }
    QSize sizeInDialogUnits() const override { return {375, 277}; }
    void build(uikit::BaseDialog&) const override {}

private:
    // Only the pointer is kept, not a copy, so the caller's string must outlive the template.
    const char* name_;
};

}  // namespace

EmptyView::EmptyView(MainFrame* mainWindow_, TavrixAnalogSerialDevice* device_, const char* templateName)
    : SensorView(mainWindow_, device_, nullptr) {
    // The member owns the template for the view's lifetime, and setDialogTemplate is given only a
    // raw pointer to it.
    template_ = std::make_unique<EmptyTemplate>(templateName);
    setDialogTemplate(template_.get());
}

EmptyView::~EmptyView() = default;

}  // namespace fieldsetup

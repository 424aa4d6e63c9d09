#pragma once
// A view of the list that has no content yet: an empty child dialog under
// its template's name, so that the main window's list and selection work
// with all eight entries.
#include <memory>
#include <string>

#include "sensor_view.h"

namespace fieldsetup {

class EmptyView : public SensorView {
public:
    EmptyView(MainFrame* mainWindow, TavrixAnalogSerialDevice* device, const char* templateName);
    ~EmptyView() override;

private:
    std::unique_ptr<uikit::DialogTemplate> template_;
};

}  // namespace fieldsetup

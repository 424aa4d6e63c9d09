/*
 * Fills a drop-down with the host's power supplies and maps its items back to devices. Each item
 * stores its BaseDevice pointer as a void* in its data, so powerSupplyAt and both selection
 * functions work only on a list filled by fillPowerSupplies. Selection matches the runtime class
 * name, not the display name.
 */
#include "power_supply_combo.h"

#include <memory>

#include "devkit/base_device.h"
#include "plugin/base_tavrix_analog_test_segment.h"
#include "sorted_combo_box.h"

namespace plugin {

void fillPowerSupplies(QComboBox& list) {
    const std::unique_ptr<ObjectArray> supplies(BaseTavrixAnalogTestSegment::findPowerSupplies());
    for (BaseObject* object : supplies->items()) {
        auto* device = static_cast<BaseDevice*>(object);
        addSortedItem(list, QString::fromStdString(device->getDisplayName()),
                      QVariant::fromValue(static_cast<void*>(device)));
    }
}

BaseDevice* powerSupplyAt(const QComboBox& list, int index) {
    return static_cast<BaseDevice*>(list.itemData(index).value<void*>());
}

void selectPowerSupply(QComboBox& list, const std::string& className) {
    if (list.count() == 1) {
        list.setCurrentIndex(0);
        return;
    }
    // Stays -1 when no class matches, which leaves the list with no selection. The loop stops at
    // the first match, so when several supplies share a class, the earliest in sorted order is
    // chosen.
    int selected = -1;
    for (int i = 0; i < list.count() && selected < 0; ++i)
        if (powerSupplyAt(list, i)->runtimeClassName() == className) selected = i;
    list.setCurrentIndex(selected);
}

std::string selectedPowerSupplyClass(const QComboBox& list) {
    const int selected = list.currentIndex();
    return selected >= 0 ? powerSupplyAt(list, selected)->runtimeClassName() : std::string();
}

}  // namespace plugin

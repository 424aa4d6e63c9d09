#pragma once
// The segment dialogs' power supply drop-down list: filled with the host's
// power supplies (sorted by display name, each item carrying its device) and
// set to the supply of the segment's stored class.
#include <QComboBox>

#include <string>

class BaseDevice;

namespace plugin {

// Fills the list with every power supply the host knows.
void fillPowerSupplies(QComboBox& list);

// The device an item of a list filled by fillPowerSupplies carries.
BaseDevice* powerSupplyAt(const QComboBox& list, int index);

// Selects the only supply when there is one; otherwise the first supply of
// the given class, or nothing when no supply has that class.
void selectPowerSupply(QComboBox& list, const std::string& className);

// The class of the selected supply, or an empty string when none is selected.
std::string selectedPowerSupplyClass(const QComboBox& list);

}  // namespace plugin

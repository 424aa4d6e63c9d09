// ProduceObject: creates the brick's objects by class name for the host.
#include <new>

#include "basekit/runtime_class.h"
#include "plugin/brick_entry_points.h"
#include "plugin/tavrix_analog_backup_settings_test_segment.h"
#include "plugin/tavrix_analog_backup_settings_test_segment_dialog.h"
#include "plugin/tavrix_analog_bring_online_test_segment.h"
#include "plugin/tavrix_analog_bring_online_test_segment_dialog.h"
#include "plugin/tavrix_analog_communication_test_segment.h"
#include "plugin/tavrix_analog_communication_test_segment_dialog.h"
#include "plugin/tavrix_analog_database_functions.h"
#include "plugin/tavrix_analog_download_firmware_test_segment.h"
#include "plugin/tavrix_analog_download_firmware_test_segment_dialog.h"
#include "plugin/tavrix_analog_output_functions.h"
#include "plugin/tavrix_analog_proxy_device.h"
#include "plugin/tavrix_analog_proxy_device_dialog.h"
#include "plugin/tavrix_analog_setup_command.h"
#include "sensorlink/tavrix_analog_serial_device.h"

namespace {

using Produce = BaseObject* (*)();

// Creatable classes are made through their run-time class record.
template <const RuntimeClass& record>
BaseObject* fromRecord() {
    return record.CreateObject();
}

// Dialogs are only constructed here; the host makes their window later
// through makeDialog.
template <class Dialog>
BaseObject* newDialog() {
    return new Dialog;
}

struct ProducedClass {
    const char* name;
    Produce produce;  // null: the class is not in the brick yet, so nothing is made
};

// The names in the order they are compared; the first equal name decides.
// A class joins the brick by putting its producer in place of the null:
// fromRecord<Class::classClass> for a creatable class, newDialog<Class> for
// a dialog.
constexpr ProducedClass kProducedClasses[] = {
    {"TavrixAnalogSerialDevice", &fromRecord<TavrixAnalogSerialDevice::classTavrixAnalogSerialDevice>},
    {"TavrixAnalogProxyDevice", &fromRecord<TavrixAnalogProxyDevice::classTavrixAnalogProxyDevice>},
    {"TavrixAnalogProxyDeviceDialog", &newDialog<TavrixAnalogProxyDeviceDialog>},
    {"TavrixAnalogBringOnlineTestSegment",
     &fromRecord<TavrixAnalogBringOnlineTestSegment::classTavrixAnalogBringOnlineTestSegment>},
    {"TavrixAnalogBringOnlineTestSegmentDialog", &newDialog<TavrixAnalogBringOnlineTestSegmentDialog>},
    {"TavrixAnalogCommunicationTestSegment",
     &fromRecord<TavrixAnalogCommunicationTestSegment::classTavrixAnalogCommunicationTestSegment>},
    {"TavrixAnalogCommunicationTestSegmentDialog", &newDialog<TavrixAnalogCommunicationTestSegmentDialog>},
    {"TavrixAnalogBackupSettingsTestSegment",
     &fromRecord<TavrixAnalogBackupSettingsTestSegment::classTavrixAnalogBackupSettingsTestSegment>},
    {"TavrixAnalogBackupSettingsTestSegmentDialog", &newDialog<TavrixAnalogBackupSettingsTestSegmentDialog>},
    {"TavrixAnalogCycleTimeFunction", &fromRecord<TavrixAnalogCycleTimeFunction::classTavrixAnalogCycleTimeFunction>},
    {"TavrixAnalogGlobalConfigurationFunction", &fromRecord<TavrixAnalogGlobalConfigurationFunction::classTavrixAnalogGlobalConfigurationFunction>},
    {"TavrixAnalogOutputConfigurationFunction", &fromRecord<TavrixAnalogOutputConfigurationFunction::classTavrixAnalogOutputConfigurationFunction>},
    {"TavrixAnalogErrorOutputFunction", &fromRecord<TavrixAnalogErrorOutputFunction::classTavrixAnalogErrorOutputFunction>},
    {"TavrixAnalogDACOffsetFunction", &fromRecord<TavrixAnalogDACOffsetFunction::classTavrixAnalogDACOffsetFunction>},
    {"TavrixAnalogDACGainFunction", &fromRecord<TavrixAnalogDACGainFunction::classTavrixAnalogDACGainFunction>},
    {"TavrixAnalogOutputScalingFunction", &fromRecord<TavrixAnalogOutputScalingFunction::classTavrixAnalogOutputScalingFunction>},
    {"TavrixAnalogSetupCommand", &fromRecord<TavrixAnalogSetupCommand::classTavrixAnalogSetupCommand>},
    {"TavrixAnalogDownloadFirmwareTestSegment",
     &fromRecord<TavrixAnalogDownloadFirmwareTestSegment::classTavrixAnalogDownloadFirmwareTestSegment>},
    {"TavrixAnalogDownloadFirmwareTestSegmentDialog", &newDialog<TavrixAnalogDownloadFirmwareTestSegmentDialog>},
};

}  // namespace

TAVRIX_BRICK_EXPORT BaseObject* ProduceObject(std::string className) {
    for (const ProducedClass& entry : kProducedClasses) {
        if (className != entry.name) continue;
        if (entry.produce == nullptr) return nullptr;
        try {
            return entry.produce();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return nullptr;
}

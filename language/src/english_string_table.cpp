// The English string table. Texts stand exactly as the program shows them;
// placeholders are filled by the code that uses a text.
#include <algorithm>
#include <functional>

#include "language/english_strings.h"

namespace language {
namespace {

constexpr EnglishString kTable[] = {
    // Program and start-up.
    {100, "VELMOR Tavrix Analog Field Setup"},
    {101, "Unable to open COM%d, error = %d. Press Abort to exit, Retry to attempt to open the COM port again, or press Ignore to choose a different COM port."},
    {102, "COM:%d"},
    {103, "Demonstration Mode"},
    // Port selection dialog.
    {104, "Communications Port"},
    {105, "Select a Communications Port"},
    {106, "OK"},
    {107, "Cancel"},
    // Menus.
    {108, "Select Communications Port..."},
    {109, "Establish Communications"},
    {110, "Communications"},
    {111, "Exit"},
    {112, "English"},
    {113, "German"},
    {114, "French"},
    {115, "Italian"},
    {116, "Spanish"},
    {117, "Language"},
    // Establishing communications.
    {118, "Communications with the sensor can not be established. Please check connections and power to the senor. Click Retry to attempt to establish communications with the sensor again, or click Cancel to abort."},
    {119, "Can not establish communications with sensor"},
    {120, "Communications established with sensor"},
    {121, "Refresh (F5)"},
    {122, "View"},
    {123, "Sensor Information"},
    {124, "Click Here To Refresh Data (F5)"},
    // Sensor information: list headings and titles.
    {125, "Data Item"},
    {126, "Value"},
    {127, "Unit"},
    {128, "Output Configuration"},
    {129, "Sensor Configuration"},
    {130, "Output 1 Hardware Type"},
    {131, "Output 1 Configuration"},
    {132, "Output 2 Hardware Type"},
    {133, "Output 2 Configuration"},
    // Status line.
    {134, "Error reading field $%02X"},
    {135, "Communications Complete"},
    // Output hardware types.
    {136, "Current (20mA)"},
    {137, "Voltage, Unipolar (+10 VDC)"},
    {138, "Voltage, Bipolar (+/- 10 VDC)"},
    {139, "None"},
    // Output functions and magnets.
    {140, "Inactive"},
    {141, "Position"},
    {142, "Velocity With Direction"},
    {143, "Velocity Without Direction"},
    {144, "Magnet 1"},
    {145, "Magnet 2"},
    {146, "Unknown Magnet"},
    // Sensor rows and their units.
    {147, "Serial Number"},
    {148, "Firmware Version"},
    {149, "mm"},
    {150, "in"},
    {151, "Length"},
    {152, "Scaling Factor"},
    {153, "hexadecimal"},
    {154, "Gradient"},
    {155, "uS/in (m/s)"},
    {156, "Cycle Time"},
    {157, "Offset"},
    {158, "Charge Pump Stages"},
    // Charge pump stages.
    {159, "1 Stage"},
    {160, "3 Stages"},
    {161, "6 Stages"},
    // View menu and view list.
    {162, "Length Units"},
    {163, "Output 1 Setup"},
    {164, "Output 2 Setup"},
    // Output setup.
    {165, "volts"},
    {166, "mA"},
    {167, "Function"},
    {168, "Magnet"},
    {169, "Output Scaling (Referenced From Flange)"},
    {170, "Null (Sepoint 1)"},
    {171, "Span (Setpoint 2)"},
    {172, "Get Magnet Position"},
    {173, "The position entered for the Span (Setpoint 2) must be greater than the position entered for the Null (Setpoint 1)."},
    {174, "Error Output"},
    {175, "Output When Exceeding Span (Setpoint 2) Position"},
    {176, "Output When Less Than Null (Setpoint 1) Position"},
    {177, "Other Error"},
    {178, "Apply Changes"},
    {179, "An entry is required in all fields on the dialog!"},
    {180, "Error writing field $%02X"},
    {181, "mm/s"},
    {182, "in/s"},
    {183, "Output at Null (Setpoint 1)"},
    {184, "Output at Span (Setpoint 2)"},
    // Communications log.
    {185, "Communications Log"},
    {186, "Clear Contents"},
    {187, "Save To Disk"},
    {188, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {189, "Unable to open file '%s'. Error = %d."},
    // Help menu and version.
    {190, "Contents..."},
    {191, "Version Information..."},
    {192, "Help"},
    {193, "VELMOR Tavrix Analog Field Setup V%d.%03d.%03d"},
    // Factory parameters.
    {194, "Factory Parameters"},
    {195, "VWindow"},
    {196, "Filter"},
    // DAC calibration.
    {197, "DAC Calibration"},
    {198, "DAC 1 Setup"},
    {199, "DAC 2 Setup"},
    {200, "Output At DAC Minimum"},
    {201, "Output At DAC Maximum"},
    {202, "Set DAC To Minimum"},
    {203, "Set DAC To Maximum"},
    // Magnet positions.
    {204, "Magnet 1 Position Relative To Flange (%s)"},
    {205, "Magnet 2 Position Relative To Flange (%s)"},
    {206, "Continuous Update"},
    {207, "Magnet Positions"},
    // Factory menu.
    {208, "Backup Sensor Parameters To File..."},
    {209, "Restore Sensor Parameters From File..."},
    {210, "Reset Sensor To Factory Defaults"},
    {211, "Set Sensor Parameters As Factory Defaults"},
    {212, "Factory"},
    {213, "Reloading the factory default parameters will overwrite all parameters in the sensor with the parameters set at the time of manufacture. Are you sure you wish to continue?"},
    // Parameter files.
    {219, "Tavrix Analog Parameter File (*.dat)|*.dat|All Files (*.*)|*.*||"},
    {220, "Downloading parameters from sensor..."},
    {221, "Error downloading from the sensor or uploading parameters to the sensor: Error from operating system."},
    {222, "The selected sensor parameter file is not a valid Tavrix Analog sensor parameter file"},
    {223, "Error downloading from the sensor or uploading parameters to the sensor: Error reading a data field from the sensor"},
    {224, "Uploading sensor parameters from a file to the sensor will overwrite all parameters in the sensor with the contents of the selected file. Are you sure you wish to proceed?"},
    {225, "Uploading parameters to sensor..."},
    {226, "Error downloading from the sensor or uploading parameters to the sensor: Error writing a data field to the sensor"},
    {227, "Are you sure you wish to set the parameters that a currently in the sensor as the factory defaults?"},
    // Access codes and progress.
    {237, "Enter Password"},
    {239, "The password is not correct!"},
    {243, "Communication Progress"},
    // Output setup checks.
    {244, "All output values must be between %01.03f %s and %01.03f %s."},
    {245, "Magnet 2 is selected as the source for output 1. Are you sure this is the configuration you intended to select?"},
    {246, "The output entered for the Other Error parameter (%01.03f %s) is within the specified measuring range of %01.03f %s to %01.03f %s. Are you sure this is the configuration you intended?"},
    {247, "All velocity values must be in the valid range of %01.01f %s to %01.01f %s."},
    {253, "The minimum difference between the null and span positions must be %01.01f %s."},
    {254, "Output At Rest"},
    {255, "Output At Maximum Velocity"},
    {256, "Rest Velocity"},
    {257, "Maximum Velocity"},
    {258, "Automatically Reattempt Communications On Error"},
    {259, "Output At Maximum Velocity Towards Head"},
    {260, "Output At Maximum Velocity Towards Tip"},
    {261, "Maximum Velocity Towards Head"},
    {262, "Maximum Velocity Towards Tip"},
    // Firmware download.
    {263, "Download Firmware"},
    {264, "Click Download button to begin"},
    {265, "No firmware files found"},
    {266, "Downloading firmware to sensor..."},
    {267, "Firmware downloaded successfully!"},
    {268, "Warning! Error downloading firmware!"},
    // DAC calibration, manual set-up.
    {269, "Setup Manual DAC Calibration"},
    {270, "Setting up a manual DAC calibration will overwrite parameters programmed at the factory and will revert the sensor to default parameters. Are you sure you wish to proceed?"},
};

// Look-ups search the table by id: ids must be unique and ascending.
static_assert(std::ranges::adjacent_find(kTable, std::ranges::greater_equal{}, &EnglishString::id) ==
                  std::ranges::end(kTable),
              "keep the ids unique and in ascending order");

}  // namespace

std::span<const EnglishString> englishStringTable() { return kTable; }

}  // namespace language

const char* englishString(int id) {
    const auto table = language::englishStringTable();
    const auto found = std::ranges::lower_bound(table, id, {}, &language::EnglishString::id);
    return found != table.end() && found->id == id ? found->text : nullptr;
}

#pragma once
// What a method file asks for, checked for its shape before any object is
// made: the method's name, its devices, its variables, and the segments of
// its main and post-test parts, each with the keys of its own section.
//
//   [Method]      Name, Segments (sections in run order), PostTest (optional)
//   [Device X]    Class, then the device's own keys (X names the device)
//   [Variables]   Name=number, Name="text", or Name=Function(arguments): a
//                 number computed by a brick function (formula_call.h)
//   [<segment>]   Class, then the segment's own keys
//
// Values of the keys that name files or ports (Port, Control, Path, and an
// Address that is neither host:port nor a COM name) are taken relative to the
// method file's folder when they are relative paths; so is a firmware file
// that a database rule names (the run gives the folder to its Method).
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "formula_call.h"
#include "host_exit.h"
#include "ini_text.h"

namespace host {

using Settings = std::vector<std::pair<std::string, std::string>>;

struct ObjectDeclaration {
    std::string section;
    std::string className;
    Settings settings;  // the section's keys but Class, in file order
};

struct DeviceDeclaration : ObjectDeclaration {
    std::string name;  // "Sensor" for [Device Sensor]
};

struct VariableDeclaration {
    std::string name;
    bool text = false;
    double number = 0.0;
    std::string textValue;
    // A formula variable: a number, 0 until its formula is evaluated.
    std::optional<FormulaCall> formula;
};

struct MethodPlan {
    std::string name;
    // The method file's folder: relative paths of the file and of the
    // database rules its segments read are taken from it.
    std::string folder;
    std::vector<DeviceDeclaration> devices;
    std::vector<VariableDeclaration> variables;
    std::vector<ObjectDeclaration> segments;
    std::vector<ObjectDeclaration> postTest;
    // Sections that nothing uses (kept, not an error), for a note.
    std::vector<std::string> unusedSections;
};

// What a plan must hold: a method to run names its segments; a method
// being made in the method window may have none yet.
enum class PlanFor { kRun, kEditing };

// The plan, or what is wrong, naming the section and key.
std::variant<MethodPlan, std::string> planMethod(const IniText& ini, const std::string& folder,
                                                 PlanFor purpose = PlanFor::kRun);

// Reads, parses and plans the file; the message of an error starts with the
// file's path. Every error is kExitBadMethod.
std::variant<MethodPlan, HostError> readMethodFile(const std::string& path);

// The largest method file that is read: a method of a hundred thousand keys
// fits several times over.
inline constexpr std::size_t kMaxMethodFileBytes = 1 << 20;

// The key prefix of device sections.
constexpr const char* kDeviceSectionPrefix = "Device ";

}  // namespace host

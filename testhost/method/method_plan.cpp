/*
 * Builds a MethodPlan from a method file. readMethodFile reads the file with kMaxMethodFileBytes
 * as the limit and parses it. It then gives planMethod the file's absolute folder, so relative
 * paths in settings resolve against that folder. planMethod takes Name and the Segments and
 * PostTest lists from [Method], reads [Variables] and the device sections, and lists the sections
 * nothing used. The first problem ends planning with a message naming the section and key.
 */
#include "method_plan.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>

#include "platform/port_table.h"
#include "platform/whole_file.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMethodSection = "Method";
constexpr const char* kVariablesSection = "Variables";

std::string named(const std::string& section, const std::string& key) { return "[" + section + "] " + key; }

// "a, b,c" as {"a", "b", "c"}; empty items are kept so that ",," is refused.
std::vector<std::string> splitList(const std::string& text) {
    // Each item is trimmed of spaces and tabs: "a," gives "a" and "", and an empty text gives one
    // empty item.
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        items.push_back(first == std::string::npos ? std::string() : item.substr(first, last - first + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// A value passes only when from_chars reads all of it as a finite double: "12", "-0.5" and "1e3"
// pass, while " 12", "12V" and an empty text do not.
std::optional<double> wholeNumber(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan", which no variable holds.
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool isComName(const std::string& value) { return platform::parseComName(value).has_value(); }

// Whether a value of this key is a path to resolve against the method's folder:
// a device's port or power control, a segment's folder.
bool isPathValue(const std::string& key, const std::string& value) {
    // Absolute paths and COM port names are left as they are.
    if (value.empty() || fs::path(value).is_absolute() || isComName(value)) return false;
    if (key == "Port" || key == "Control" || key == "Path") return true;
    // An Address is host:port for TCP, else a port.
    return key == "Address" && value.find(':') == std::string::npos;
}

Settings settingsOf(const IniSection& section, const std::string& folder) {
    Settings settings;
    for (const IniEntry& entry : section.entries) {
        // Class is read by classOf. The other keys keep the file's order.
        if (entry.key == "Class") continue;
        std::string value = entry.value;
        // lexically_normal folds "." and ".." without touching the disk, so folder "/m" with
        // "../dev" gives "/dev".
        if (isPathValue(entry.key, value)) value = (fs::path(folder) / value).lexically_normal().string();
        settings.emplace_back(entry.key, value);
    }
    return settings;
}

// Returns what is wrong, or nullopt with className set; on an error, className is left untouched.
std::optional<std::string> classOf(const IniSection& section, std::string& className) {
    const IniEntry* entry = section.find("Class");
    if (entry == nullptr) return named(section.name, "Class") + ": missing (the class of the object)";
    if (entry->value.empty()) return named(section.name, "Class") + ": empty";
    className = entry->value;
    return std::nullopt;
}

std::optional<std::string> readSegmentList(const IniText& ini, const IniSection& method, const std::string& key,
                                           bool required, const std::string& folder,
                                           std::vector<ObjectDeclaration>& out) {
    const IniEntry* entry = method.find(key);
    // A key that is missing or empty is an error only when the list is required.
    if (entry == nullptr || entry->value.empty()) {
        if (required) return named(kMethodSection, key) + ": missing (the segments' sections, in run order)";
        return std::nullopt;
    }
    for (const std::string& name : splitList(entry->value)) {
        if (name.empty()) return named(kMethodSection, key) + ": an empty entry in '" + entry->value + "'";
        const IniSection* section = ini.find(name);
        if (section == nullptr) return named(kMethodSection, key) + ": no section [" + name + "] in the file";
        // The method, variables and device sections have their own meaning, so none of them may
        // run as a segment.
        if (name == kMethodSection || name == kVariablesSection || name.starts_with(kDeviceSectionPrefix))
            return named(kMethodSection, key) + ": [" + name + "] is not a segment's section";
        ObjectDeclaration declared;
        declared.section = name;
        if (auto problem = classOf(*section, declared.className)) return problem;
        declared.settings = settingsOf(*section, folder);
        out.push_back(std::move(declared));
    }
    return std::nullopt;
}

}  // namespace

std::variant<MethodPlan, std::string> planMethod(const IniText& ini, const std::string& folder, PlanFor purpose) {
    MethodPlan plan;
    plan.folder = folder;
    const IniSection* method = ini.find(kMethodSection);
    if (method == nullptr) return std::string("missing section [Method]");
    const IniEntry* name = method->find("Name");
    if (name == nullptr || name->value.empty()) return named(kMethodSection, "Name") + ": missing";
    plan.name = name->value;
    // Segments is required only when planning a run.
    const bool segmentsRequired = purpose == PlanFor::kRun;
    if (auto problem = readSegmentList(ini, *method, "Segments", segmentsRequired, folder, plan.segments))
        return *problem;
    if (auto problem = readSegmentList(ini, *method, "PostTest", false, folder, plan.postTest)) return *problem;

    // used starts with [Method] and the listed segments; the loop adds [Variables] and each device
    // section, and anything left over is reported as unused.
    std::set<std::string> used{kMethodSection};
    for (const auto* list : {&plan.segments, &plan.postTest})
        for (const ObjectDeclaration& declared : *list) used.insert(declared.section);

    for (const IniSection& section : ini.sections) {
        if (section.name == kVariablesSection) {
            used.insert(section.name);
            for (const IniEntry& entry : section.entries) {
                VariableDeclaration variable;
                variable.name = entry.key;
                // Quoting decides first, so "12" in quotes is a text; a bare value is tried as a
                // number, then as a formula, and otherwise refused.
                if (entry.quoted) {
                    variable.text = true;
                    variable.textValue = entry.value;
                } else if (const auto number = wholeNumber(entry.value)) {
                    variable.number = *number;
                } else if (looksLikeFormulaCall(entry.value)) {
                    auto call = parseFormulaCall(entry.value);
                    if (auto* problem = std::get_if<std::string>(&call))
                        return named(section.name, entry.key) + ": " + *problem;
                    variable.formula = std::get<FormulaCall>(std::move(call));
                } else {
                    return named(section.name, entry.key) + ": '" + entry.value +
                           "' is not a number (write a text between double quotes, a formula as Function(arguments))";
                }
                plan.variables.push_back(std::move(variable));
            }
        } else if (section.name.starts_with(kDeviceSectionPrefix)) {
            used.insert(section.name);
            DeviceDeclaration device;
            device.section = section.name;
            // The device's name is the section name after the prefix.
            device.name = section.name.substr(std::string(kDeviceSectionPrefix).size());
            if (auto problem = classOf(section, device.className)) return *problem;
            device.settings = settingsOf(section, folder);
            plan.devices.push_back(std::move(device));
        }
    }
    for (const IniSection& section : ini.sections)
        if (!used.contains(section.name)) plan.unusedSections.push_back(section.name);
    return plan;
}

std::variant<MethodPlan, HostError> readMethodFile(const std::string& path) {
    std::string text;
    if (const int error = platform::readWholeFile(path, kMaxMethodFileBytes, text))
        return HostError{kExitBadMethod,
                         path + ": cannot read the method file: " + platform::wholeFileErrorText(error, kMaxMethodFileBytes)};
    auto parsed = parseIniText(text);
    if (auto* problem = std::get_if<std::string>(&parsed)) return HostError{kExitBadMethod, path + ": " + *problem};
    // A relative path is made absolute against the current working directory at the time of the
    // call.
    const std::string folder = fs::absolute(fs::path(path)).parent_path().string();
    auto plan = planMethod(std::get<IniText>(parsed), folder);
    if (auto* problem = std::get_if<std::string>(&plan)) return HostError{kExitBadMethod, path + ": " + *problem};
    return std::get<MethodPlan>(std::move(plan));
}

}  // namespace host

// The method window's structural edits: segments, devices and variables
// added, removed and moved in the window's text of the method, which the
// objects are then made from anew (method_editor_window.h).
#include "method_editor_window.h"

#include <QListWidget>

#include <algorithm>
#include <cstring>

#include "devkit/generic_serial_device.h"
#include "method_editor_questions.h"
#include "method_plan.h"
#include "settings_check.h"
#include "testkit/base_test_segment.h"

namespace host {
namespace {

// [Method] holds the Segments and PostTest lists; [Variables] holds one key per variable.
constexpr const char* kMethodSection = "Method";
constexpr const char* kVariablesSection = "Variables";
// The power supplies the host makes itself (method_objects.h), beside the
// brick's devices.
constexpr const char* kHostPowerSupplies[] = {"BenchPowerSupply", "SimulatedPowerSupply"};
// What a new device of the host's own needs before it can be made; the user
// sets the real values. A new serial device gets Port=COM1 the same way.
struct NeededSetting {
    const char* className;
    const char* key;
    const char* value;
};
// Used in freshDevice: the value is added when the key is missing and filled in when its value is
// empty; a value the device wrote itself stays.
constexpr NeededSetting kNewDeviceSettings[] = {
    {"BenchPowerSupply", "Address", "COM1"},
    {"SimulatedPowerSupply", "Control", "sensor.control"},
};
// addDevice puts this in for a serial device whose Port is missing or empty.
constexpr const char* kNewDevicePort = "COM1";
constexpr const char* kDisplayNameKey = "DisplayName";

// Comma-joined: {"A", "B"} gives "A,B", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
    return out;
}

// The name of a class without the brick's prefix and the kind's suffix:
// "TavrixAnalogBringOnlineTestSegment" gives "BringOnline".
std::string shortName(std::string className, const char* suffix) {
    // Each part is cut only when something remains, so "TavrixAnalog" alone stays whole, and
    // "GenericSerialDevice" with "Device" gives "GenericSerial".
    const std::string prefix = "TavrixAnalog";
    if (className.starts_with(prefix) && className.size() > prefix.size()) className.erase(0, prefix.size());
    if (className.ends_with(suffix) && className.size() > std::strlen(suffix))
        className.erase(className.size() - std::strlen(suffix));
    return className;
}

// An object that is neither a device nor a model is not read.
void readConfigOf(BaseObject* object, IniStorage* storage) {
    if (auto* device = dynamic_cast<BaseDevice*>(object))
        device->readConfig(storage);
    else if (auto* model = dynamic_cast<BaseModel*>(object))
        model->readConfig(storage);
}

// The message when the result holds a MethodTextError; nullopt when it holds the new text.
template <class Result>
std::optional<std::string> errorOf(const Result& result) {
    if (const auto* error = std::get_if<MethodTextError>(&result)) return error->message;
    return std::nullopt;
}

}  // namespace

// Listed in the order the brick gives its descriptors.
std::vector<std::string> MethodEditorWindow::segmentClasses() const {
    std::vector<std::string> out;
    for (const auto& descriptor : brick_.descriptors())
        if (descriptor->kind() == BrickDescriptor::kTestSegment) out.push_back(descriptor->className());
    return out;
}

// The brick's devices, then those host power supplies that are registered by name at run time.
// freshDevice refuses any class not in this list.
std::vector<std::string> MethodEditorWindow::deviceClasses() const {
    std::vector<std::string> out;
    for (const auto& descriptor : brick_.descriptors())
        if (descriptor->kind() == BrickDescriptor::kDevice) out.push_back(descriptor->className());
    for (const char* supply : kHostPowerSupplies)
        if (RuntimeClass::fromName(supply) != nullptr) out.push_back(supply);
    return out;
}

// Segments is always written, and PostTest only when post has entries; an existing PostTest is
// removed when post is empty. For example, main {A, B} and post {} over a text with PostTest=C
// give Segments=A,B and no PostTest key. The text is parsed first to learn whether PostTest was
// there, and the first error is returned.
std::optional<std::string> MethodEditorWindow::setSegmentLists(std::string& text, const std::vector<std::string>& main,
                                                               const std::vector<std::string>& post) {
    KeyValues values{{"Segments", joined(main)}};
    auto parsed = parseIniText(text);
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;
    const IniSection* method = std::get<IniText>(parsed).find(kMethodSection);
    const bool hasPostTest = method != nullptr && method->find("PostTest") != nullptr;
    if (!post.empty()) values.emplace_back("PostTest", joined(post));
    auto updated = updateMethodText(text, {{kMethodSection, values}});
    if (auto error = errorOf(updated)) return error;
    text = std::get<std::string>(std::move(updated));
    if (post.empty() && hasPostTest) {
        auto removed = removeKey(text, kMethodSection, "PostTest");
        if (auto error = errorOf(removed)) return error;
        text = std::get<std::string>(std::move(removed));
    }
    return std::nullopt;
}

KeyValues MethodEditorWindow::freshSettings(BaseObject* fresh, const std::string& section) {
    // A value that only marks a setting as not made yet (a communication
    // segment's Field -1) cannot be read back; the key stays out, the object
    // keeps that mark, and its check says what to set before a run.
    IniStorage written;
    if (auto* device = dynamic_cast<BaseDevice*>(fresh))
        device->writeConfig(&written);
    else if (auto* model = dynamic_cast<BaseModel*>(fresh))
        model->writeConfig(&written);
    // Each key in the object's config is tried on its own, first with checkSettings against the
    // kinds of the keys the object writes, then by reading it back into the object. A key is kept
    // only when neither step reports a problem.
    const KeyKinds kinds = keyKindsOf(written);
    KeyValues values;
    for (const auto& [key, value] : configOf(fresh)) {
        const Settings one{{key, value}};
        if (checkSettings(section, one, kinds, {MethodObjects::kPortKey})) continue;
        IniStorage read = storageOf(one);
        readConfigOf(fresh, &read);
        if (readProblem(section, read)) continue;
        values.emplace_back(key, value);
    }
    return values;
}

// A name is taken when a section, a device section (prefix plus name) or a variable has it. base
// is tried first, then base2, base3 and so on, so with BringOnline and BringOnline2 taken the
// result is BringOnline3. A text that does not parse takes no name, so base comes back.
std::string MethodEditorWindow::freeSectionName(std::string base) const {
    auto parsed = parseIniText(text_);
    const auto taken = [&](const std::string& name) {
        if (const auto* ini = std::get_if<IniText>(&parsed)) {
            if (ini->find(name) != nullptr || ini->find(kDeviceSectionPrefix + name) != nullptr) return true;
            if (const IniSection* variables = ini->find(kVariablesSection)) return variables->find(name) != nullptr;
        }
        return false;
    };
    if (!taken(base)) return base;
    for (int n = 2;; ++n)
        if (!taken(base + std::to_string(n))) return base + std::to_string(n);
}

std::optional<std::string> MethodEditorWindow::addSegment(const std::string& className) {
    // When foldObjectEdits reports an error, the edit ends before the text is touched; every edit
    // below starts the same way.
    if (auto error = foldObjectEdits()) return error;
    std::unique_ptr<BaseObject> fresh;
    // produce is called only for a class the brick describes as a segment. An unproduced class
    // leaves fresh null, and the cast refuses anything that is not a segment.
    if (brick_.describe(className, BrickDescriptor::kTestSegment)) fresh = brick_.produce(className);
    if (dynamic_cast<BaseTestSegment*>(fresh.get()) == nullptr) return "the brick makes no segment " + className;
    const std::string section = freeSectionName(shortName(className, "TestSegment"));
    KeyValues values{{"Class", className}};
    for (const auto& setting : freshSettings(fresh.get(), section)) values.push_back(setting);

    std::vector<std::string> main, post;
    for (const Entry& entry : segmentEntries_) (entry.postTest ? post : main).push_back(entry.section);
    // The new section goes right after the selected segment, in that segment's part: with main {A,
    // B} and A selected, main becomes {A, new, B}. With no selection it is appended to main.
    const int row = segments_->currentRow();
    if (row >= 0 && row < static_cast<int>(segmentEntries_.size())) {
        const Entry& after = segmentEntries_[static_cast<std::size_t>(row)];
        auto& list = after.postTest ? post : main;
        list.insert(std::find(list.begin(), list.end(), after.section) + 1, section);
    } else {
        main.push_back(section);
    }
    // The section is added and the lists are rewritten on a local copy, and only the finished text
    // is adopted; an error at either step leaves text_ as it was.
    auto added = addSection(text_, section, values);
    if (auto error = errorOf(added)) return error;
    std::string text = std::get<std::string>(std::move(added));
    if (auto error = setSegmentLists(text, main, post)) return error;
    return adopt(text, section);
}

std::variant<MethodEditorWindow::FreshDevice, std::string> MethodEditorWindow::freshDevice(
    const std::string& className) const {
    const auto classes = deviceClasses();
    if (std::find(classes.begin(), classes.end(), className) == classes.end())
        return "neither the brick nor the host makes a device " + className;
    std::unique_ptr<BaseObject> fresh;
    FreshDevice made;
    made.displayName = className;
    // The brick is asked first. A host class is made from its runtime record and keeps its class
    // name as the display name.
    if (const auto descriptor = brick_.describe(className, BrickDescriptor::kDevice)) {
        fresh = brick_.produce(className);
        made.displayName = descriptor->displayName();
    } else if (const RuntimeClass* record = RuntimeClass::fromName(className)) {
        fresh.reset(record->CreateObject());
    }
    auto* device = dynamic_cast<BaseDevice*>(fresh.get());
    if (device == nullptr) return "no device of class " + className + " could be made";
    // A serial device gets a Port entry in the dialog and in addDevice.
    made.serial = dynamic_cast<GenericSerialDevice*>(device) != nullptr;
    // The settings are checked under the section name the device gets by default.
    made.settings = freshSettings(device, kDeviceSectionPrefix + shortName(className, "Device"));
    // A fresh device's display name is blank; left out, the device shows its
    // own name, as one written without DisplayName does.
    std::erase_if(made.settings, [](const auto& kv) { return kv.first == kDisplayNameKey && kv.second.empty(); });
    for (const NeededSetting& needed : kNewDeviceSettings) {
        if (className != needed.className) continue;
        const auto at = std::find_if(made.settings.begin(), made.settings.end(),
                                     [&needed](const auto& kv) { return kv.first == needed.key; });
        if (at == made.settings.end())
            made.settings.emplace_back(needed.key, needed.value);
        else if (at->second.empty())
            at->second = needed.value;
    }
    return made;
}

std::optional<std::string> MethodEditorWindow::addDevice(const std::string& className, const std::string& name,
                                                         const KeyValues& settings) {
    if (auto error = foldObjectEdits()) return error;
    auto fresh = freshDevice(className);
    if (auto* error = std::get_if<std::string>(&fresh)) return *error;
    const FreshDevice& device = std::get<FreshDevice>(fresh);
    // An empty name is replaced by a free one made from the class. A given name must be free
    // exactly as typed; it is never renamed.
    std::string deviceName = name;
    if (deviceName.empty()) {
        deviceName = freeSectionName(shortName(className, "Device"));
    } else {
        // The name stands in a section header and in the segments' settings
        // that name a device.
        if (deviceName.find_first_of("[];=\"\r\n") != std::string::npos || deviceName.front() == ' ' ||
            deviceName.back() == ' ')
            return "'" + deviceName + "' cannot name a device (no [ ] ; = or quotes, no blanks at either end)";
        // freeSectionName returns the name unchanged only when nothing uses it yet.
        if (freeSectionName(deviceName) != deviceName) return "the name " + deviceName + " is already taken";
    }
    const std::string section = kDeviceSectionPrefix + deviceName;
    KeyValues values{{"Class", className}};
    for (const auto& setting : device.settings) values.push_back(setting);
    // The given settings replace fresh values key by key and add any key the fresh device did not
    // write.
    const auto set = [&values](const std::string& key, const std::string& value) {
        const auto at = std::find_if(values.begin(), values.end(), [&key](const auto& kv) { return kv.first == key; });
        if (at == values.end())
            values.emplace_back(key, value);
        else
            at->second = value;
    };
    for (const auto& [key, value] : settings) set(key, value);
    // This runs after the given settings are applied, so a Port left empty in the dialog still
    // ends up as COM1.
    if (device.serial) {
        const auto port = std::find_if(values.begin(), values.end(),
                                       [](const auto& kv) { return kv.first == MethodObjects::kPortKey; });
        if (port == values.end() || port->second.empty()) set(MethodObjects::kPortKey, kNewDevicePort);
    }
    auto added = addSection(text_, section, values);
    if (auto error = errorOf(added)) return error;
    return adopt(std::get<std::string>(added), section);
}

std::optional<std::string> MethodEditorWindow::newDevice(const std::string& className) {
    // No fold happens here: the question is asked first, and addDevice runs foldObjectEdits only
    // after the user has answered.
    auto fresh = freshDevice(className);
    if (auto* error = std::get_if<std::string>(&fresh)) return *error;
    const FreshDevice& device = std::get<FreshDevice>(fresh);
    DeviceQuestion question;
    question.title = "Add " + device.displayName;
    question.name = freeSectionName(shortName(className, "Device"));
    question.settings = device.settings;
    if (device.serial) {
        // The port comes first, chosen from the machine's ports: none is preset.
        question.portKey = MethodObjects::kPortKey;
        question.settings.insert(question.settings.begin(), {MethodObjects::kPortKey, ""});
    }
    // Cancelling is not an error: nullopt is returned and nothing is added.
    if (!askDeviceSettings(this, question)) return std::nullopt;
    return addDevice(className, question.name, question.settings);
}

KeyValues MethodEditorWindow::deviceSettings(int row) {
    // An out-of-range row gives no settings.
    if (row < 0 || row >= static_cast<int>(deviceEntries_.size())) return {};
    const Entry& entry = deviceEntries_[static_cast<std::size_t>(row)];
    KeyValues settings;
    // A serial device lists Port first, taken from the method text, followed by the object's
    // written settings.
    if (dynamic_cast<GenericSerialDevice*>(entry.object) != nullptr) {
        // The port as the method writes it (a relative path stays relative).
        std::string port;
        auto parsed = parseIniText(text_);
        if (const auto* ini = std::get_if<IniText>(&parsed))
            if (const IniSection* section = ini->find(entry.section))
                if (const IniEntry* written = section->find(MethodObjects::kPortKey)) port = written->value;
        settings.emplace_back(MethodObjects::kPortKey, port);
    }
    for (const auto& setting : writtenSettings(entry.object)) settings.push_back(setting);
    return settings;
}

std::optional<std::string> MethodEditorWindow::setDeviceSettings(int row, const KeyValues& settings) {
    // An out-of-range row is refused here, unlike the removals, which ignore it.
    if (row < 0 || row >= static_cast<int>(deviceEntries_.size())) return "no device in row " + std::to_string(row);
    if (auto error = foldObjectEdits()) return error;
    // Read after the fold, so the comparison is made against the folded state.
    const KeyValues before = deviceSettings(row);
    SectionChanges changes{deviceEntries_[static_cast<std::size_t>(row)].section, {}};
    for (const auto& [key, value] : settings) {
        const auto old = std::find_if(before.begin(), before.end(), [&key](const auto& kv) { return kv.first == key; });
        // Every key given must be one that deviceSettings lists; the first unknown key refuses the
        // whole change.
        if (old == before.end()) return "[" + changes.section + "] has no setting " + key;
        if (old->second != value) changes.values.emplace_back(key, value);
    }
    // With no value changed, nothing is written or adopted.
    if (changes.values.empty()) return std::nullopt;
    auto updated = updateMethodText(text_, {changes});
    if (auto error = errorOf(updated)) return error;
    return adopt(std::get<std::string>(updated), changes.section);
}

std::optional<std::string> MethodEditorWindow::addVariable(const std::string& name, const std::string& value) {
    if (auto error = foldObjectEdits()) return error;
    // The name must not be empty and must contain no blank, tab, =, [, ], ; or double quote.
    if (name.empty() || name.find_first_of("=[];\" \t") != std::string::npos)
        return "'" + name + "' cannot name a variable";
    for (const auto& entry : variableEntries_)
        if (entry.first == name) return "the variable " + name + " is already there";
    auto parsed = parseIniText(text_);
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;
    // The first variable creates the [Variables] section; later ones are added to it.
    const bool hasSection = std::get<IniText>(parsed).find(kVariablesSection) != nullptr;
    const KeyValues values{{name, value}};
    MethodTextResult added;
    if (hasSection)
        added = updateMethodText(text_, {SectionChanges{kVariablesSection, values, true}});
    else
        added = addSection(text_, kVariablesSection, values, true);
    if (auto error = errorOf(added)) return error;
    return adopt(std::get<std::string>(added), name);
}

std::optional<std::string> MethodEditorWindow::setVariable(const std::string& name, const std::string& value) {
    if (auto error = foldObjectEdits()) return error;
    const KeyValues values{{name, value}};
    // The name is not checked here; editVariable passes a name taken from the list.
    auto updated = updateMethodText(text_, {SectionChanges{kVariablesSection, values, true}});
    if (auto error = errorOf(updated)) return error;
    return adopt(std::get<std::string>(updated), name);
}

void MethodEditorWindow::editVariable(int row) {
    if (row < 0 || row >= static_cast<int>(variableEntries_.size())) return;
    // A copy is made because askVariable writes into name and value; the name field stays
    // read-only.
    auto [name, value] = variableEntries_[static_cast<std::size_t>(row)];
    if (askVariable(this, name, value, true)) report(setVariable(name, value), "Not changed");
}

std::optional<std::string> MethodEditorWindow::removeSegment(int row) {
    // An out-of-range row is ignored rather than refused.
    if (row < 0 || row >= static_cast<int>(segmentEntries_.size())) return std::nullopt;
    if (auto error = foldObjectEdits()) return error;
    const std::string section = segmentEntries_[static_cast<std::size_t>(row)].section;
    std::vector<std::string> main, post;
    for (const Entry& entry : segmentEntries_)
        if (entry.section != section) (entry.postTest ? post : main).push_back(entry.section);
    // Checked before the text changes: removing the only main segment is refused, while post-test
    // segments may all be removed.
    if (main.empty()) return "a method runs at least one segment";
    auto removed = removeSection(text_, section);
    if (auto error = errorOf(removed)) return error;
    std::string text = std::get<std::string>(std::move(removed));
    if (auto error = setSegmentLists(text, main, post)) return error;
    // Taken from the count before the removal: with 3 segments and row 2 removed, the selection
    // moves to row 1; otherwise it stays on the row number the next segment moves up into.
    const int next = std::min(row, static_cast<int>(segmentEntries_.size()) - 2);
    auto refused = adopt(text);
    // The selection moves only when adopt accepted the text.
    if (!refused) segments_->setCurrentRow(next);
    return refused;
}

std::optional<std::string> MethodEditorWindow::removeDevice(int row) {
    if (row < 0 || row >= static_cast<int>(deviceEntries_.size())) return std::nullopt;
    if (auto error = foldObjectEdits()) return error;
    auto removed = removeSection(text_, deviceEntries_[static_cast<std::size_t>(row)].section);
    if (auto error = errorOf(removed)) return error;
    auto refused = adopt(std::get<std::string>(removed));
    // min keeps the row inside the list as it stands after adopt; for example, row 2 becomes row 1
    // when the list then holds two devices.
    if (!refused) devices_->setCurrentRow(std::min(row, devices_->count() - 1));
    return refused;
}

std::optional<std::string> MethodEditorWindow::removeVariable(int row) {
    if (row < 0 || row >= static_cast<int>(variableEntries_.size())) return std::nullopt;
    if (auto error = foldObjectEdits()) return error;
    auto removed = removeKey(text_, kVariablesSection, variableEntries_[static_cast<std::size_t>(row)].first);
    if (auto error = errorOf(removed)) return error;
    auto refused = adopt(std::get<std::string>(removed));
    // Same clamping as for devices, against the variable list after adopt.
    if (!refused) variables_->setCurrentRow(std::min(row, variables_->count() - 1));
    return refused;
}

std::optional<std::string> MethodEditorWindow::moveSegment(int row, int step) {
    const int count = static_cast<int>(segmentEntries_.size());
    if (row < 0 || row >= count) return std::nullopt;
    if (auto error = foldObjectEdits()) return error;
    std::vector<std::pair<std::string, bool>> order;  // section, post-test
    for (const Entry& entry : segmentEntries_) order.emplace_back(entry.section, entry.postTest);
    const auto at = static_cast<std::size_t>(row);
    const std::string moved = order[at].first;
    const int other = row + step;
    // Checked after the fold: a move past either end changes nothing and is not an error.
    if (other < 0 || other >= count) return std::nullopt;  // already at the end
    // Two segments in the same part swap places. Across the border, with main {A, B} and post {C},
    // moving B down gives main {A} and post {B, C}.
    if (order[static_cast<std::size_t>(other)].second == order[at].second)
        std::swap(order[at], order[static_cast<std::size_t>(other)]);
    else
        order[at].second = !order[at].second;  // across the border: into the other part, in place
    std::vector<std::string> main, post;
    for (const auto& [section, postTest] : order) (postTest ? post : main).push_back(section);
    // Moving the last main segment into post-test would leave main empty, so the move is refused.
    if (main.empty()) return "a method runs at least one segment";
    // Only the two lists change; the segment sections stay where they are in the text.
    std::string text = text_;
    if (auto error = setSegmentLists(text, main, post)) return error;
    return adopt(text, moved);
}

std::optional<std::string> MethodEditorWindow::moveDevice(int row, int step) {
    const int other = row + step;
    if (row < 0 || other < 0 || other >= static_cast<int>(deviceEntries_.size())) return std::nullopt;
    if (auto error = foldObjectEdits()) return error;
    const std::string section = deviceEntries_[static_cast<std::size_t>(row)].section;
    // The move swaps the two device sections in the text.
    auto swapped = swapSections(text_, section, deviceEntries_[static_cast<std::size_t>(other)].section);
    if (auto error = errorOf(swapped)) return error;
    return adopt(std::get<std::string>(swapped), section);
}

std::optional<std::string> MethodEditorWindow::moveVariable(int row, int step) {
    const int other = row + step;
    if (row < 0 || other < 0 || other >= static_cast<int>(variableEntries_.size())) return std::nullopt;
    if (auto error = foldObjectEdits()) return error;
    const std::string name = variableEntries_[static_cast<std::size_t>(row)].first;
    // Variables move by swapping their keys within [Variables].
    auto swapped = swapKeys(text_, kVariablesSection, name, variableEntries_[static_cast<std::size_t>(other)].first);
    if (auto error = errorOf(swapped)) return error;
    return adopt(std::get<std::string>(swapped), name);
}

}  // namespace host

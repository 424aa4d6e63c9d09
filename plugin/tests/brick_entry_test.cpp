// The brick's two entry points, called as a host calls them.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "basekit/brick_descriptor.h"
#include "devkit/base_device.h"
#include "loaded_brick.h"
#include "testkit/base_test_segment.h"
#include "uikit/base_dialog.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Holds one descriptor the brick must list. It gives the kind number, the texts for slots 1, 2, 4,
// 6 and 7 (a null pointer means the slot is absent) and the exact name-value settings.
struct ExpectedDescriptor {
    int kind;
    const char* className;
    const char* displayName;
    const char* viewClassName;  // null: none
    const char* text6;
    const char* text7;
    Settings settings;
};

// Lists the descriptors in the order the brick must return them: the two device classes (kind 4),
// four test segments (kind 0), seven functions (kind 2) and one command (kind 9). The table is
// built once as a function-local static and handed out by reference.
const std::vector<ExpectedDescriptor>& expectedDescriptors() {
    static const std::vector<ExpectedDescriptor> rows = {
        {4, "TavrixAnalogSerialDevice", "Tavrix Analog Serial Device", "GenericSerialDeviceDialog",
         "_SYSTEM,_SYSTEMDEMO", "2", {{"ViewClassFileName", "devkit"}}},
        {4, "TavrixAnalogProxyDevice", "Tavrix Analog Proxy Device", "TavrixAnalogProxyDeviceDialog",
         "_SYSTEM,_SYSTEMDEMO", "26", {{"numberofchannels", "1"}, {"channelprefixname", "_TAVRIXANALOG"}}},
        {0, "TavrixAnalogBringOnlineTestSegment", "Tavrix Analog Bring Online",
         "TavrixAnalogBringOnlineTestSegmentDialog", nullptr, nullptr, {}},
        {0, "TavrixAnalogCommunicationTestSegment", "Tavrix Analog Communication",
         "TavrixAnalogCommunicationTestSegmentDialog", nullptr, nullptr, {}},
        {0, "TavrixAnalogBackupSettingsTestSegment", "Tavrix Analog Backup Settings",
         "TavrixAnalogBackupSettingsTestSegmentDialog", nullptr, nullptr, {}},
        {0, "TavrixAnalogDownloadFirmwareTestSegment", "Tavrix Analog Download Firmware",
         "TavrixAnalogDownloadFirmwareTestSegmentDialog", nullptr, nullptr, {}},
        {2, "TavrixAnalogCycleTimeFunction", "TavrixAnalogCycleTime(Length)", nullptr, "Tavrix Analog",
         "TavrixAnalogCycleTime", {}},
        {2, "TavrixAnalogGlobalConfigurationFunction",
         "TavrixAnalogGlobalConfiguration(Filter,Length,Output Desc,Full-Scale Velocity)", nullptr,
         "Tavrix Analog", "TavrixAnalogGlobalConfiguration", {}},
        {2, "TavrixAnalogOutputConfigurationFunction",
         "TavrixAnalogOutputConfiguration(Channel,Output Desc,[FS Velocity])", nullptr, "Tavrix Analog",
         "TavrixAnalogOutputConfiguration", {}},
        {2, "TavrixAnalogErrorOutputFunction", "TavrixAnalogErrorOutput(Output At Max,Output At Min,Output)",
         nullptr, "Tavrix Analog", "TavrixAnalogErrorOutput", {}},
        {2, "TavrixAnalogDACOffsetFunction", "TavrixAnalogDACOffset(Output At Max,Output At Min,Start Output)",
         nullptr, "Tavrix Analog", "TavrixAnalogDACOffset", {}},
        {2, "TavrixAnalogDACGainFunction",
         "TavrixAnalogDACGain(Output At Max,Output At Min,Start Output,End Output)", nullptr, "Tavrix Analog",
         "TavrixAnalogDACGain", {}},
        {2, "TavrixAnalogOutputScalingFunction", "TavrixAnalogOutputScaling(Start Pos,End Pos,[Velocity Flag])",
         nullptr, "Tavrix Analog", "TavrixAnalogOutputScaling", {}},
        {9, "TavrixAnalogSetupCommand", "Configure Tavrix Analog Device", nullptr, "2,28762,5", "Tools", {}},
    };
    return rows;
}

// Maps a null expected text to std::nullopt so it compares equal to an absent descriptor text. Any
// other pointer becomes its string.
std::optional<std::string> orNull(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Deleter for the arrays enumBrickDescriptors returns. The array's deleteAll runs before the array
// itself is deleted, so each test frees both the elements and the array.
struct ArrayDeleter {
    void operator()(ObjectArray* array) const {
        array->deleteAll();
        delete array;
    }
};
using OwnedArray = std::unique_ptr<ObjectArray, ArrayDeleter>;

// The brick must not export kBrickGetRTC or kBrickEnumRTCs, so dlsym must find neither name in the
// loaded handle.
TEST(BrickEntryPoints, OnlyTheTwoEntryPointsAreExportedByTheirPlainNames) {
    const LoadedBrick& brick = loadedBrick();
    ASSERT_NE(brick.handle, nullptr);
    EXPECT_EQ(::dlsym(brick.handle, kBrickGetRTC), nullptr);
    EXPECT_EQ(::dlsym(brick.handle, kBrickEnumRTCs), nullptr);
}

// Checks each descriptor slot by slot against its row. Texts 3 and 8, numbers 1 to 3 and the last
// text are the same for every row, and text 5 is always TavrixAnalog.brk. The count must match
// first, so an extra or missing descriptor stops the test before the loop.
TEST(BrickEntryPoints, DescriptorsComeInTableOrderWithExactlyTheirSettings) {
    const LoadedBrick& brick = loadedBrick();
    ASSERT_NE(brick.enumBrickDescriptors, nullptr);
    const OwnedArray descriptors(brick.enumBrickDescriptors());
    ASSERT_NE(descriptors, nullptr);
    const auto& expected = expectedDescriptors();
    ASSERT_EQ(descriptors->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedDescriptor& row = expected[i];
        // Row numbers in the trace start at 1, so a failure at index 0 reads "row 1
        // TavrixAnalogSerialDevice".
        SCOPED_TRACE("row " + std::to_string(i + 1) + " " + row.className);
        // dynamic_cast gives null for an element that is not a BrickDescriptor, and the ASSERT
        // then stops on that row.
        const auto* d = dynamic_cast<const BrickDescriptor*>(descriptors->at(i));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind(), row.kind);
        EXPECT_EQ(d->text(1), orNull(row.className));
        EXPECT_EQ(d->text(2), orNull(row.displayName));
        EXPECT_EQ(d->text(3), std::nullopt);
        EXPECT_EQ(d->text(4), orNull(row.viewClassName));
        EXPECT_EQ(d->text(5), std::optional<std::string>("TavrixAnalog.brk"));
        EXPECT_EQ(d->text(6), orNull(row.text6));
        EXPECT_EQ(d->text(7), orNull(row.text7));
        EXPECT_EQ(d->text(8), std::nullopt);
        EXPECT_EQ(d->number(1), 0u);
        EXPECT_EQ(d->number(2), 0u);
        EXPECT_EQ(d->number(3), 0u);
        EXPECT_EQ(d->lastText(), std::nullopt);
        EXPECT_EQ(d->values(), row.settings);
    }
    // Every call builds a fresh array of fresh descriptors.
    const OwnedArray again(brick.enumBrickDescriptors());
    // Only the first elements' addresses are compared. Both arrays are still alive at that point,
    // so the same address cannot come from a freed and reused object.
    ASSERT_EQ(again->size(), expected.size());
    EXPECT_NE(again->at(0), descriptors->at(0));
}

// Dialogs have no class record: the factory only constructs them.
enum class Produced { Yes, Dialog, Never };

// Pairs one name passed to produceObject with what the factory must yield for it.
struct ProduceCase {
    const char* name;
    Produced produced;
};

// The classes the brick makes (through their records, or dialogs), and
// names it must never make.
const std::vector<ProduceCase>& produceCases() {
    // The Never rows show that names match exactly: other letter case or a trailing space gives
    // nothing. Base classes, the host's serial dialog, BaseDevice and the empty name must also
    // give nothing. EveryDescribedClassAndViewIsInTheFactory compares this table with the
    // descriptors, so a class added to one list must be added to the other.
    static const std::vector<ProduceCase> cases = {
        {"TavrixAnalogSerialDevice", Produced::Yes},
        {"TavrixAnalogProxyDevice", Produced::Yes},
        {"TavrixAnalogProxyDeviceDialog", Produced::Dialog},
        {"TavrixAnalogBringOnlineTestSegment", Produced::Yes},
        {"TavrixAnalogBringOnlineTestSegmentDialog", Produced::Dialog},
        {"TavrixAnalogCommunicationTestSegment", Produced::Yes},
        {"TavrixAnalogCommunicationTestSegmentDialog", Produced::Dialog},
        {"TavrixAnalogBackupSettingsTestSegment", Produced::Yes},
        {"TavrixAnalogBackupSettingsTestSegmentDialog", Produced::Dialog},
        {"TavrixAnalogCycleTimeFunction", Produced::Yes},
        {"TavrixAnalogGlobalConfigurationFunction", Produced::Yes},
        {"TavrixAnalogOutputConfigurationFunction", Produced::Yes},
        {"TavrixAnalogErrorOutputFunction", Produced::Yes},
        {"TavrixAnalogDACOffsetFunction", Produced::Yes},
        {"TavrixAnalogDACGainFunction", Produced::Yes},
        {"TavrixAnalogOutputScalingFunction", Produced::Yes},
        {"TavrixAnalogSetupCommand", Produced::Yes},
        {"TavrixAnalogDownloadFirmwareTestSegment", Produced::Yes},
        {"TavrixAnalogDownloadFirmwareTestSegmentDialog", Produced::Dialog},
        {"tavrixanalogserialdevice", Produced::Never},
        {"TAVRIXANALOGSERIALDEVICE", Produced::Never},
        {"TavrixAnalogSerialDevice ", Produced::Never},
        {"BaseTavrixAnalogTestSegment", Produced::Never},
        {"BaseTavrixAnalogFunction", Produced::Never},
        {"GenericSerialDeviceDialog", Produced::Never},
        {"BaseDevice", Produced::Never},
        {"", Produced::Never},
    };
    return cases;
}

// For each name, a made class must report that same class name, and a second call must give a
// different object. A dialog must come back as an unbuilt BaseDialog, and any other name must give
// null.
TEST(BrickEntryPoints, ProduceObjectMakesExactlyTheNamedClasses) {
    const LoadedBrick& brick = loadedBrick();
    ASSERT_NE(brick.produceObject, nullptr);
    for (const ProduceCase& c : produceCases()) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        const std::unique_ptr<BaseObject> object(brick.produceObject(c.name));
        switch (c.produced) {
            case Produced::Yes: {
                ASSERT_NE(object, nullptr);
                // Comparing the record's class name with the requested name means the factory
                // cannot answer with a related class instead.
                EXPECT_STREQ(object->GetRuntimeClass()->className, c.name);
                // Each call makes a fresh object.
                const std::unique_ptr<BaseObject> second(brick.produceObject(c.name));
                // Both objects are alive at the comparison, so equal addresses could only mean the
                // same object.
                EXPECT_NE(second.get(), object.get());
                break;
            }
            case Produced::Dialog: {
                ASSERT_NE(object, nullptr);
                // A dialog is checked only for deriving from BaseDialog, not for its class name.
                const auto* dialog = dynamic_cast<const uikit::BaseDialog*>(object.get());
                ASSERT_NE(dialog, nullptr);
                EXPECT_FALSE(dialog->isBuilt());  // no window before makeDialog
                break;
            }
            case Produced::Never:
                EXPECT_EQ(object, nullptr);
                break;
        }
    }
}

TEST(BrickEntryPoints, TheSerialDeviceIsMadeThroughItsClassRecordAsAHostDevice) {
    const LoadedBrick& brick = loadedBrick();
    ASSERT_NE(brick.produceObject, nullptr);
    const std::unique_ptr<BaseObject> object(brick.produceObject("TavrixAnalogSerialDevice"));
    ASSERT_NE(object, nullptr);
    // The record the brick registered is the one the object carries, and it
    // derives from the host's device base of the shared device library.
    EXPECT_EQ(RuntimeClass::fromName("TavrixAnalogSerialDevice"), object->GetRuntimeClass());
    EXPECT_TRUE(object->GetRuntimeClass()->isDerivedFrom(&BaseDevice::classBaseDevice));
    EXPECT_NE(dynamic_cast<BaseDevice*>(object.get()), nullptr);
}

// BaseTavrixAnalogTestSegment has a class record that can create an object itself, even though
// produceObject refuses that name. The two segments checked must name it as their direct base.
TEST(BrickEntryPoints, TheSegmentsDeriveFromTheSegmentBaseWhoseRecordTheFactoryNeverUses) {
    const LoadedBrick& brick = loadedBrick();
    ASSERT_NE(brick.produceObject, nullptr);
    const RuntimeClass* base = RuntimeClass::fromName("BaseTavrixAnalogTestSegment");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isDerivedFrom(&BaseTestSegment::classBaseTestSegment));
    const std::unique_ptr<BaseObject> made(base->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), base);
    for (const char* name : {"TavrixAnalogBringOnlineTestSegment", "TavrixAnalogCommunicationTestSegment"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<BaseObject> segment(brick.produceObject(name));
        ASSERT_NE(segment, nullptr);
        // baseClass is the direct parent record, so a segment with another class in between would
        // fail here.
        EXPECT_EQ(segment->GetRuntimeClass()->baseClass, base);
    }
}

// Collects every name the factory must make, and every class and view the descriptors name. The
// two sets must be equal, so a described class missing from produceCases and a factory entry no
// descriptor names both fail. Functions and the command have no view and add only their class
// names.
TEST(BrickEntryPoints, EveryDescribedClassAndViewIsInTheFactory) {
    const LoadedBrick& brick = loadedBrick();
    ASSERT_NE(brick.enumBrickDescriptors, nullptr);
    std::set<std::string> factoryNames;
    for (const ProduceCase& c : produceCases())
        if (c.produced != Produced::Never) factoryNames.insert(c.name);
    std::set<std::string> describedNames;
    const OwnedArray descriptors(brick.enumBrickDescriptors());
    for (BaseObject* object : descriptors->items()) {
        const auto* d = dynamic_cast<const BrickDescriptor*>(object);
        ASSERT_NE(d, nullptr);
        describedNames.insert(d->className());
        // The serial device's view lives in the host's device library.
        if (d->viewClassName() && *d->viewClassName() != "GenericSerialDeviceDialog")
            describedNames.insert(*d->viewClassName());
    }
    EXPECT_EQ(describedNames, factoryNames);
}

}  // namespace

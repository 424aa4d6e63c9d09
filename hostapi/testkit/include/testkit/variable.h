#pragma once
// The host's variables and channels. A variable has an internal name (how
// code finds it), a display name, a kind (which list of the host it belongs
// to), a unit record and a value. A text variable is one whose unit class is
// kUnitClassText; it keeps its text as given. A number variable keeps a
// double. Either can be read both ways: a number reads as its shortest exact
// decimal text, a text reads as its decimal value (0 when it is none).
//
// The stand-in keeps one value per variable: every index argument reads and
// writes that value; the further arguments of the setters are kept for the
// host's signature (callers pass the values shown).
//
// Thread-safe: a value may be set on a device's worker thread while the host
// reads it.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "basekit/unit.h"

constexpr int kUnitClassText = 500;

constexpr const char* kTestStatusVariable = "_TestStatus";
constexpr const char* kTimeChannel = "_Time";

// Text variables that the stand-in host adds for its run records: the
// sensor's firmware version (eight hexadecimal digits) before and after a
// firmware-download segment, empty until it sets them. A segment sets them
// only when the host has them.
constexpr const char* kFirmwareBeforeVariable = "_FirmwareBefore";
constexpr const char* kFirmwareAfterVariable = "_FirmwareAfter";

// The host's two kinds of variable lists.
constexpr int kVariableKindMethod = 1;  // the variables a method declares
constexpr int kVariableKindSystem = 2;  // the host's own ("_TestStatus", "_Time")

class Variable {
public:
    enum class Type { Number, Text };
    Variable(std::string internalName, std::string displayName, Type type, int kind = kVariableKindMethod);
    virtual ~Variable() = default;
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    const std::string& getInternalName() const { return internalName_; }
    std::string getDisplayName() const { return displayName_; }
    int getKind() const { return kind_; }
    // The unit record; its class is kUnitClassText for a text variable.
    Unit* getUnit() { return &unit_; }
    bool isText() const { return unit_.getUnitClass() == kUnitClassText; }

    virtual double getValue(int index = -1) const;
    virtual std::string getStringValue(int index = -1) const;
    virtual void setValue(double value, int index = -1, int = 1, int = 0);
    virtual void setValue(const std::string& text, int index = -1, int = 1);
    void setValue(const char* text, int index = -1, int notify = 1) { setValue(std::string(text), index, notify); }

private:
    const std::string internalName_;
    const std::string displayName_;
    const int kind_;
    Unit unit_;
    mutable std::mutex mutex_;
    double number_ = 0.0;
    std::string text_;
};

// A channel: a variable whose value comes from the host (a device, a clock).
class Channel : public Variable {
public:
    Channel(std::string internalName, std::string displayName, int kind = kVariableKindSystem)
        : Variable(std::move(internalName), std::move(displayName), Type::Number, kind) {}
};

// The "_Time" channel: seconds since the run started, on a steady clock.
// Setting its value does nothing.
class TimeChannel : public Channel {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    TimeChannel();

    double getValue(int index = -1) const override;
    std::string getStringValue(int index = -1) const override;
    void setValue(double, int = -1, int = 1, int = 0) override {}
    void setValue(const std::string&, int = -1, int = 1) override {}

    // Starts counting from 0 now.
    void restart();
    // Replaces the clock (tests) and restarts; an empty clock brings back
    // the steady clock.
    void setClock(Clock clock);

private:
    mutable std::mutex clockMutex_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
};

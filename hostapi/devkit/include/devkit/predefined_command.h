#pragma once
// A command that a device offers to the host by display name; the host hands
// the internal name back to the device's executePDC.
#include <string>

class PredefinedCommand {
public:
    void internalName(const std::string& name) { internalName_ = name; }
    const std::string& internalName() const { return internalName_; }
    void displayName(const std::string& name) { displayName_ = name; }
    const std::string& displayName() const { return displayName_; }
    void command(const std::string& text) { command_ = text; }
    const std::string& command() const { return command_; }

private:
    std::string internalName_;
    std::string displayName_;
    std::string command_;
};

#pragma once
// The host's variables by internal name. Two are always there: the number
// variable "_TestStatus" (0 when a run starts) and the channel "_Time"
// (seconds since the run started). Variables stay in the order added.
//
// Thread-safe; finding a variable by name takes constant time. A Variable pointer stays valid until reset(), which the host
// calls only between runs.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "testkit/variable.h"

class VariableManager {
public:
    static VariableManager* instance();

    // The variable (channels included) of that internal name, or null.
    Variable* getVariable(const std::string& internalName) const;
    // The channel of that internal name, or null (also for a plain variable).
    Channel* getChannel(const std::string& internalName) const;

    // --- The host's side ---
    // Adds a variable; null (and the variable dropped) when its name is taken.
    Variable* addVariable(std::unique_ptr<Variable> variable);
    Variable* addNumberVariable(const std::string& internalName, double value,
                                const std::string& displayName = {});
    Variable* addTextVariable(const std::string& internalName, const std::string& text,
                              const std::string& displayName = {});
    // The variables of one kind, or every variable, in the order added.
    std::vector<Variable*> getVariables(int kind) const;
    std::vector<Variable*> allVariables() const;
    TimeChannel* timeChannel() const { return time_; }
    // A run starts: "_Time" counts from 0, "_TestStatus" is 0.
    void startRun();
    // Removes every variable the host added; "_TestStatus" back to 0.
    void reset();

private:
    VariableManager();
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Variable>> variables_;
    // Internal name -> variable, so that a method of many variables is set
    // up in time proportional to their number.
    std::unordered_map<std::string, Variable*> byName_;
    TimeChannel* time_ = nullptr;
    Variable* testStatus_ = nullptr;
};

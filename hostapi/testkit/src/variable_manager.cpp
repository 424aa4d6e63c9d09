/*
 * The manager is a process-wide object, never destroyed, that owns each variable in a vector and
 * indexes it in a name map. Both containers change together under mutex_. time_ and testStatus_
 * point at the two variables the constructor creates, which reset keeps while it destroys every
 * other variable. startRun and reset act on those two pointers, which stay valid for the manager's
 * lifetime.
 */
#include "testkit/variable_manager.h"

#include <algorithm>

VariableManager* VariableManager::instance() {
    // Never destroyed: segments may look variables up while the process ends.
    static auto* manager = new VariableManager;
    return manager;
}

VariableManager::VariableManager() {
    auto time = std::make_unique<TimeChannel>();
    time_ = time.get();
    variables_.push_back(std::move(time));
    auto status = std::make_unique<Variable>(kTestStatusVariable, kTestStatusVariable, Variable::Type::Number,
                                             kVariableKindSystem);
    testStatus_ = status.get();
    variables_.push_back(std::move(status));
    // Both built-in variables are indexed only after both are in the vector.
    for (const auto& v : variables_) byName_.emplace(v->getInternalName(), v.get());
}

Variable* VariableManager::getVariable(const std::string& internalName) const {
    std::lock_guard lock(mutex_);
    const auto it = byName_.find(internalName);
    return it == byName_.end() ? nullptr : it->second;
}

Channel* VariableManager::getChannel(const std::string& internalName) const {
    // dynamic_cast gives null both for an unknown name and for a variable that is not a Channel.
    return dynamic_cast<Channel*>(getVariable(internalName));
}

Variable* VariableManager::addVariable(std::unique_ptr<Variable> variable) {
    // A null pointer gives null without taking the lock.
    if (!variable) return nullptr;
    std::lock_guard lock(mutex_);
    // emplace fails on a taken name and leaves the first variable in the map. The unique_ptr then
    // destroys the new variable when the function returns, so lookups never see it.
    if (!byName_.emplace(variable->getInternalName(), variable.get()).second) return nullptr;
    variables_.push_back(std::move(variable));
    return variables_.back().get();
}

Variable* VariableManager::addNumberVariable(const std::string& internalName, double value,
                                             const std::string& displayName) {
    Variable* added = addVariable(std::make_unique<Variable>(internalName, displayName, Variable::Type::Number));
    // The initial value is set after the variable is added, outside the manager's lock and through
    // the variable's own mutex; nothing is set when the name was taken.
    if (added) added->setValue(value);
    return added;
}

Variable* VariableManager::addTextVariable(const std::string& internalName, const std::string& text,
                                           const std::string& displayName) {
    Variable* added = addVariable(std::make_unique<Variable>(internalName, displayName, Variable::Type::Text));
    if (added) added->setValue(text);
    return added;
}

// Kinds are compared exactly; _TestStatus has kVariableKindSystem.
std::vector<Variable*> VariableManager::getVariables(int kind) const {
    std::lock_guard lock(mutex_);
    std::vector<Variable*> out;
    for (const auto& v : variables_)
        if (v->getKind() == kind) out.push_back(v.get());
    return out;
}

std::vector<Variable*> VariableManager::allVariables() const {
    std::lock_guard lock(mutex_);
    std::vector<Variable*> out;
    for (const auto& v : variables_) out.push_back(v.get());
    return out;
}

void VariableManager::startRun() {
    // No manager lock is taken: time_ and testStatus_ never change after construction, and each
    // variable locks itself.
    time_->restart();
    testStatus_->setValue(0.0);
}

void VariableManager::reset() {
    std::lock_guard lock(mutex_);
    // Only the two built-ins remain, in their order. Every other Variable is destroyed, so
    // pointers from earlier lookups or add calls must not be used afterwards.
    std::erase_if(variables_, [&](const auto& v) { return v.get() != time_ && v.get() != testStatus_; });
    byName_.clear();
    // The map is rebuilt from what remains, so removed names can be added again.
    for (const auto& v : variables_) byName_.emplace(v->getInternalName(), v.get());
    // _Time is not restarted here; startRun does that.
    testStatus_->setValue(0.0);
}

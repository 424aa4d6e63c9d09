/*
 * Puts the plan's variables into the host's single VariableManager and keeps them fresh for each
 * specimen. declareVariables clears the manager and adds each declared variable,
 * declareRecordVariables then adds the firmware record variables, and restoreVariables writes the
 * file's values back between specimens.
 */
#include "method_variables.h"

#include <memory>

#include "testkit/variable_manager.h"

namespace host {

std::optional<HostError> declareVariables(const std::vector<VariableDeclaration>& variables) {
    VariableManager* manager = VariableManager::instance();
    // Reset first, so that names an earlier method declared do not clash with this plan's. A
    // refused name stops the loop, and the names added before it stay added.
    manager->reset();
    for (const VariableDeclaration& declared : variables) {
        // A null result from either add is reported as a name already held by a host variable,
        // naming the [Variables] key.
        const Variable* added = declared.text ? manager->addTextVariable(declared.name, declared.textValue, declared.name)
                                          : manager->addNumberVariable(declared.name, declared.number, declared.name);
        if (added == nullptr)
            return HostError{kExitBadMethod, "[Variables] " + declared.name + ": the name is taken by a host variable"};
    }
    return std::nullopt;
}

namespace {
constexpr const char* kRecordVariables[] = {kFirmwareBeforeVariable, kFirmwareAfterVariable};
}  // namespace

void declareRecordVariables() {
    // A method variable of the same name keeps it: the segment then sets that one.
    for (const char* name : kRecordVariables)
        VariableManager::instance()->addVariable(std::make_unique<Variable>(name, name, Variable::Type::Text, kVariableKindSystem));
}

void restoreVariables(const std::vector<VariableDeclaration>& variables) {
    // The record variables are emptied first, so a specimen that skips the firmware segment
    // records no version left from an earlier one.
    for (const char* name : kRecordVariables)
        if (Variable* variable = VariableManager::instance()->getVariable(name)) variable->setValue(std::string());
    for (const VariableDeclaration& declared : variables) {
        Variable* variable = VariableManager::instance()->getVariable(declared.name);
        // A declared name that is no longer in the manager is skipped, not added again.
        if (variable == nullptr) continue;
        if (declared.text)
            variable->setValue(declared.textValue);
        else
            variable->setValue(declared.number);
    }
}

}  // namespace host

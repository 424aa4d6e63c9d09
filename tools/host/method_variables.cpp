/*
 * Declares the method's variables in the shared VariableManager and can later reset them to their
 * declared values. declareVariables must run before restoreVariables finds anything to restore.
 */
#include "method_variables.h"

#include "testkit/variable_manager.h"

namespace host {

std::optional<HostError> declareVariables(const std::vector<VariableDeclaration>& variables) {
    VariableManager* manager = VariableManager::instance();
    // The reset drops variables from any earlier load, so declaring again, as after a run, starts
    // afresh.
    manager->reset();
    for (const VariableDeclaration& declared : variables) {
        const Variable* added = declared.text ? manager->addTextVariable(declared.name, declared.textValue, declared.name)
                                          : manager->addNumberVariable(declared.name, declared.number, declared.name);
        // A null result means the name is already taken; variables added before it stay declared.
        if (added == nullptr)
            return HostError{kExitBadMethod, "[Variables] " + declared.name + ": the name is taken by a host variable"};
    }
    return std::nullopt;
}

void restoreVariables(const std::vector<VariableDeclaration>& variables) {
    for (const VariableDeclaration& declared : variables) {
        Variable* variable = VariableManager::instance()->getVariable(declared.name);
        // Names missing from the manager are skipped, not reported.
        if (variable == nullptr) continue;
        if (declared.text)
            variable->setValue(declared.textValue);
        else
            variable->setValue(declared.number);
    }
}

}  // namespace host

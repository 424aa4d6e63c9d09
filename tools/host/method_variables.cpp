#include "method_variables.h"

#include "testkit/variable_manager.h"

namespace host {

std::optional<HostError> declareVariables(const std::vector<VariableSpec>& variables) {
    VariableManager* manager = VariableManager::instance();
    manager->reset();
    for (const VariableSpec& spec : variables) {
        const Variable* added = spec.text ? manager->addTextVariable(spec.name, spec.textValue, spec.name)
                                          : manager->addNumberVariable(spec.name, spec.number, spec.name);
        if (added == nullptr)
            return HostError{kExitBadMethod, "[Variables] " + spec.name + ": the name is taken by a host variable"};
    }
    return std::nullopt;
}

void restoreVariables(const std::vector<VariableSpec>& variables) {
    for (const VariableSpec& spec : variables) {
        Variable* variable = VariableManager::instance()->getVariable(spec.name);
        if (variable == nullptr) continue;
        if (spec.text)
            variable->setValue(spec.textValue);
        else
            variable->setValue(spec.number);
    }
}

}  // namespace host

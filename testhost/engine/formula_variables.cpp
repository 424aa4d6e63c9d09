/*
 * Turns the formula variables of a method into brick function objects: for each formula variable,
 * in declaration order, it finds the brick function by its formula name, produces it, and feeds it
 * constant or variable tokens as arguments. A formula may read only plain variables or formula
 * variables declared above it. evaluate() then runs the formulas in that same order and writes
 * each result into its variable, so a later formula sees the values computed just before it.
 */
#include "formula_variables.h"

#include <set>

#include "basekit/brick_descriptor.h"
#include "testkit/argument_tokens.h"
#include "testkit/base_function.h"
#include "testkit/variable_manager.h"

namespace host {
namespace {

// Text 7 of a function's descriptor is its name in formulas.
constexpr int kFormulaNameText = 7;

// Error messages name the variable as it is written in the method's [Variables] section.
std::string variableKey(const std::string& name) { return "[Variables] " + name; }

// Scans a fresh descriptor list on every call and returns the class of the first function
// descriptor whose formula name matches.
std::optional<std::string> functionClass(const BrickLibrary& brick, const std::string& formulaName) {
    for (const auto& descriptor : brick.descriptors())
        if (descriptor->kind() == BrickDescriptor::kFunction && descriptor->text(kFormulaNameText) == formulaName)
            return descriptor->className();
    return std::nullopt;
}

std::unique_ptr<Token> argumentToken(const FormulaArgument& argument) {
    switch (argument.kind) {
        case FormulaArgument::Kind::Integer:
            return std::make_unique<ConstantToken>(TokenValue(argument.integer), argument.written);
        case FormulaArgument::Kind::Double:
            return std::make_unique<ConstantToken>(TokenValue(argument.number), argument.written);
        case FormulaArgument::Kind::Text:
            return std::make_unique<ConstantToken>(TokenValue(argument.text), argument.written);
        case FormulaArgument::Kind::Variable:
            break;
    }
    // A variable argument is resolved by name in the VariableManager; the token is null when the
    // manager has no variable of that name.
    Variable* variable = VariableManager::instance()->getVariable(argument.text);
    return variable != nullptr ? std::make_unique<VariableToken>(*variable) : nullptr;
}

}  // namespace

std::variant<std::unique_ptr<FormulaVariables>, HostError> FormulaVariables::build(
    const std::vector<VariableDeclaration>& variables, const BrickLibrary& brick) {
    auto formulas = std::unique_ptr<FormulaVariables>(new FormulaVariables);
    auto refuse = [](const std::string& name, const std::string& why) {
        return HostError{kExitBadMethod, variableKey(name) + ": " + why};
    };
    // Variables a formula may read: the plain ones, and formula ones that
    // stand before it (they are computed first).
    std::set<std::string> readable;
    std::set<std::string> formulaNames;
    // The first pass only sorts names into plain and formula variables, so the check below can
    // tell a later formula from an unknown name.
    for (const VariableDeclaration& declared : variables)
        (declared.formula ? formulaNames : readable).insert(declared.name);

    for (const VariableDeclaration& declared : variables) {
        if (!declared.formula) continue;
        const FormulaCall& call = *declared.formula;
        // For f = avg(x, 2), call.function is "avg", and the brick must offer a function
        // descriptor whose formula name is "avg".
        const auto className = functionClass(brick, call.function);
        if (!className) return refuse(declared.name, "the brick has no formula function " + call.function);
        Formula formula;
        formula.name = declared.name;
        formula.variable = VariableManager::instance()->getVariable(declared.name);
        formula.object = brick.produce(*className);
        formula.function = dynamic_cast<BaseFunction*>(formula.object.get());
        // Both are needed: the variable receives the result, and the function must actually be a
        // BaseFunction to be evaluated.
        if (formula.variable == nullptr || formula.function == nullptr)
            return refuse(declared.name, "the brick does not make the function " + call.function + " (" + *className + ")");
        for (const FormulaArgument& argument : call.arguments) {
            // Example: with x plain, f1 = g(f2) and f2 declared after f1, f2 is in formulaNames
            // but not yet in readable, so f1 is refused as reading a later variable; a formula
            // naming itself is refused the same way.
            if (argument.kind == FormulaArgument::Kind::Variable && !readable.contains(argument.text)) {
                if (formulaNames.contains(argument.text))
                    return refuse(declared.name, call.function + ": the variable " + argument.text +
                                                 " is computed later (a formula may use only those above it)");
                return refuse(declared.name, call.function + ": no variable " + argument.text + " in [Variables]");
            }
            formula.function->addArgument(argumentToken(argument));
        }
        // Only a result of exactly 1 counts as valid; the function's own error text is preferred
        // when it gives one.
        if (formula.function->isValid() != 1) {
            const std::string why = formula.function->getErrorText();
            return refuse(declared.name, why.empty() ? call.function + " refuses its arguments" : why);
        }
        // The name becomes readable only after its own arguments were checked, which is what makes
        // later formulas, but not this one, able to read it.
        readable.insert(declared.name);
        formulas->formulas_.push_back(std::move(formula));
    }
    return formulas;
}

void FormulaVariables::evaluate(const std::function<bool()>& stopped) {
    for (Formula& formula : formulas_) {
        // The stop test runs before each formula; results already written stay when a stop ends
        // the pass early.
        if (stopped && stopped()) return;
        // Each result is stored as a double, whatever kind of TokenValue the function returns.
        const TokenValue result = formula.function->evaluate(1);
        formula.variable->setValue(result.asDouble());
    }
}

}  // namespace host

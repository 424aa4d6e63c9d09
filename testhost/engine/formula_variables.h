#pragma once
// The method's formula variables: each is the result of a brick function
// called with numbers, texts and other variables of the method. The brick
// makes the functions by class name (ProduceObject) after its descriptors
// say which class a formula name belongs to; each function checks its
// arguments once (isValid), when the run is set up, and is evaluated once per
// specimen, in the order the variables stand. A function keeps its object
// for the whole run, so a failed evaluation gives the previous result.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brick_library.h"
#include "host_exit.h"
#include "method_plan.h"
#include "testkit/token.h"

class Variable;

namespace host {

class FormulaVariables {
public:
    // The formulas of the plan's variables, or kExitBadMethod naming the
    // variable: a function the brick does not offer, a variable argument that
    // is not declared or whose formula stands later, or the function's own
    // message when it refuses its arguments. The variables must be declared.
    static std::variant<std::unique_ptr<FormulaVariables>, HostError> build(const std::vector<VariableDeclaration>& variables,
                                                                            const BrickLibrary& brick);

    // Evaluates each formula in order and gives its variable the result.
    // Stops before the next formula once `stopped` answers true (a function
    // stopped the test).
    void evaluate(const std::function<bool()>& stopped);

    bool empty() const { return formulas_.empty(); }

private:
    struct Formula {
        std::string name;
        Variable* variable = nullptr;
        std::unique_ptr<BaseObject> object;
        Token* function = nullptr;
    };
    std::vector<Formula> formulas_;
};

}  // namespace host

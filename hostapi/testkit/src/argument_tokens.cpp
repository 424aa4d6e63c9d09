/*
 * Constant tokens keep a fixed value and its type. Variable tokens read the referenced Variable,
 * which they do not own, each time they are evaluated.
 */
#include "testkit/argument_tokens.h"

#include "testkit/variable.h"

ConstantToken::ConstantToken(TokenValue value, std::string text) : text_(std::move(text)) {
    resultType_ = value.type();
    value_ = std::move(value);
}

VariableToken::VariableToken(Variable& variable) : variable_(variable) {
    resultType_ = variable.isText() ? kTokenString : kTokenDouble;
    // Evaluating once here fills value_ with the variable's current reading, so value_ is set
    // before any outside call to evaluate.
    value_ = evaluate(1);
}

std::string VariableToken::getDisplayName() { return variable_.getInternalName(); }

// The index argument is ignored; text variables are read as strings and every other variable as a
// double.
TokenValue VariableToken::evaluate(int) {
    if (resultType_ == kTokenString)
        value_ = TokenValue(variable_.getStringValue());
    else
        value_ = TokenValue(variable_.getValue());
    return value_;
}

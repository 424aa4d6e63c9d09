#pragma once
// The tokens the host hands a function as its arguments: constants written
// in the formula and the method's variables.
#include <string>

#include "testkit/token.h"

class Variable;

// A number or a text written in the formula; its kind is its value's.
class ConstantToken : public Token {
public:
    // `text` is how the formula wrote it, for messages.
    ConstantToken(TokenValue value, std::string text);
    int getTokenClass() override { return kTokenClassConstant; }
    std::string getDisplayName() override { return text_; }

private:
    std::string text_;
};

// A host variable: a text variable evaluates to its text (kTokenString), a
// number variable to its number (kTokenDouble). The value is read at each
// evaluation. The variable is not owned and must outlive the token.
class VariableToken : public Token {
public:
    explicit VariableToken(Variable& variable);
    int getTokenClass() override { return kTokenClassVariable; }
    std::string getDisplayName() override;
    TokenValue evaluate(int mode) override;

private:
    Variable& variable_;
};

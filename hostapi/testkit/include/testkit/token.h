#pragma once
// The host's formula tokens. A token is one element of a formula: a
// constant, a variable or a function call. It has a result kind (the type of
// value it evaluates to), a result value, the argument tokens of a call (in
// call order, owned by the token) and an error record that the host shows
// when a formula is refused.
//
// The virtual operations follow the host's slot order after BaseModel's
// (GetRuntimeClass, destructor, Serialize, AssertValid, Dump, validate,
// isValid, readConfig, writeConfig): getDisplayName, getTokenClass, the four
// setValue forms (token value, integer, double, text), setFunctionType,
// evaluate, release, preTestSetup, canRecalc.
//
// A token is used on one thread at a time: the host's evaluating thread.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "basekit/base_model.h"

// Result kinds, also the type codes of BaseFunction::verifyValueToken.
enum TokenType : int {
    kTokenInteger = 1,
    kTokenDouble = 2,
    kTokenString = 3,
};

// What getTokenClass answers.
enum TokenClass : int {
    kTokenClassPlain = 0,
    kTokenClassConstant = 1,
    kTokenClassVariable = 2,
    kTokenClassFunction = 3,
};

// The error code of a refused argument list (a wrong count or type).
constexpr int kTokenErrorArguments = 2;

// A token's value: an integer, a double or a text.
class TokenValue {
public:
    TokenValue() : value_(0L) {}
    TokenValue(long value) : value_(value) {}
    TokenValue(int value) : value_(static_cast<long>(value)) {}
    TokenValue(double value) : value_(value) {}
    TokenValue(std::string value) : value_(std::move(value)) {}
    TokenValue(const char* value) : value_(std::string(value)) {}

    // kTokenInteger, kTokenDouble or kTokenString.
    int type() const { return static_cast<int>(value_.index()) + 1; }
    // A double is cut toward zero, a text read as its leading decimal integer.
    long asInteger() const;
    // A text is read as its leading decimal number (0 when it has none).
    double asDouble() const;
    // A number as its shortest decimal text.
    std::string asString() const;

    bool operator==(const TokenValue&) const = default;

private:
    std::variant<long, double, std::string> value_;
};

class Token : public BaseModel {
public:
    Token();
    ~Token() override;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classToken;

    // How the host names the token in messages; the base gives "".
    virtual std::string getDisplayName();
    virtual int getTokenClass() { return kTokenClassPlain; }
    // The result value; the result kind stays as it is.
    virtual void setValue(const TokenValue& value) { value_ = value; }
    virtual void setValue(long value) { value_ = TokenValue(value); }
    virtual void setValue(double value) { value_ = TokenValue(value); }
    virtual void setValue(const std::string& value) { value_ = TokenValue(value); }
    virtual void setFunctionType(int type) { functionType_ = type; }
    // Computes the token's value and returns it; the base returns the value
    // as it stands. The host passes 1.
    virtual TokenValue evaluate(int mode);
    virtual void release() {}
    virtual int preTestSetup() { return 1; }
    virtual int canRecalc() { return 1; }

    int getResultType() const { return resultType_; }
    void setResultType(int type) { resultType_ = type; }
    const TokenValue& getValue() const { return value_; }
    int getFunctionType() const { return functionType_; }

    int getArgumentCount() const { return static_cast<int>(arguments_.size()); }
    // The argument at `index` (call order), or null.
    Token* getArgument(int index) const;
    // --- The host's side ---
    void addArgument(std::unique_ptr<Token> argument);

    // Files the error the host shows for this token (code 2: the arguments).
    void setError(int code, const std::string& text);
    int getErrorCode() const { return errorCode_; }
    const std::string& getErrorText() const { return errorText_; }
    bool hasError() const { return errorCode_ != 0; }

protected:
    int resultType_ = kTokenInteger;
    TokenValue value_;

private:
    int functionType_ = 0;
    std::vector<std::unique_ptr<Token>> arguments_;
    int errorCode_ = 0;
    std::string errorText_;
};

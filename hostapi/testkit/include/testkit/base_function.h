#pragma once
// The host's base of formula functions. A function is a token whose
// arguments the host has parsed; the host calls isValid once (0: the error
// the function filed is shown, the formula is refused), then evaluate each
// time the formula is computed.
#include "platform/module_handle.h"
#include "testkit/token.h"

class BaseFunction : public Token {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseFunction;

    int getTokenClass() override { return kTokenClassFunction; }

    // 1 when `argument` evaluates to a value of `typeCode` (kTokenInteger,
    // kTokenDouble or kTokenString; no conversion between them). Otherwise 0,
    // and the text of string `messageId` is filed as this function's error
    // (code kTokenErrorArguments), looked up in the tables `module` added to
    // the resource chain, in the whole chain when `module` is null. A null
    // argument is refused the same way.
    int verifyValueToken(Token* argument, int messageId, int typeCode, platform::ModuleHandle module);
};

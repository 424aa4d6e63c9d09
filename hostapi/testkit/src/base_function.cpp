/*
 * Checks a function argument's result type. On a null argument or a wrong type, it sets an
 * arguments error whose text comes from a string resource.
 */
#include "testkit/base_function.h"

#include "platform/resource_chain.h"

const RuntimeClass BaseFunction::classBaseFunction{"BaseFunction", 0xFFFF, nullptr, &Token::classToken};

const RuntimeClass* BaseFunction::GetRuntimeClass() const { return &classBaseFunction; }

int BaseFunction::verifyValueToken(Token* argument, int messageId, int typeCode, platform::ModuleHandle module) {
    if (argument != nullptr && argument->getResultType() == typeCode) return 1;
    // With no module the string is looked up without one, otherwise in the given module; a missing
    // string yields text such as "String 42 not found" for id 42.
    const auto text = module != nullptr ? platform::findString(messageId, module) : platform::findString(messageId);
    setError(kTokenErrorArguments, text.value_or("String " + std::to_string(messageId) + " not found"));
    return 0;
}

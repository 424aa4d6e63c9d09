#include "basekit/error.h"

#include "platform/resource_chain.h"

Error::Error(std::string message, std::string source)
    : category_(1), source_(std::move(source)), message_(std::move(message)) {}

int Error::set(int category, int stringId, const std::string& source, platform::ModuleHandle module, int, int,
               int) {
    category_ = category;
    stringId_ = stringId;
    source_ = source;
    // Without a module the whole chain is searched: then any library's table
    // may answer, which is what a null handle means to the host as well.
    if (auto text = platform::findString(stringId, module)) {
        message_ = std::move(*text);
        return 1;
    }
    message_ = "String " + std::to_string(stringId) + " not found";
    return 0;
}

#pragma once
// An error record: a category, the string id and the text it came from, and
// the name of whoever filed it. Copyable, so a specimen can keep copies as
// warnings.
#include <string>

#include "platform/module_handle.h"

class Error {
public:
    Error() = default;
    // A record that carries a ready text (category 1, no string id).
    explicit Error(std::string message, std::string source = {});

    // Fills the record from string `stringId` of the tables that `module`
    // added to the resource chain (the caller's own library; see
    // platform::moduleOfAddress and platform::loadedModule). The last three
    // arguments are kept for the host's signature; callers pass 0.
    // Returns 1 when the text was found. When it is not, the record still
    // takes the category, id and source, and its message names the missing
    // id ("String 50001 not found"), and 0 is returned.
    int set(int category, int stringId, const std::string& source, platform::ModuleHandle module, int, int, int);

    int category() const { return category_; }
    int stringId() const { return stringId_; }
    const std::string& source() const { return source_; }
    const std::string& message() const { return message_; }
    // True once set or constructed with a text.
    bool isSet() const { return category_ != 0; }

private:
    int category_ = 0;
    int stringId_ = 0;
    std::string source_;
    std::string message_;
};

#pragma once
// The texts of the field setup program's language table, as the tool shows
// them: English, empty for id 0 or an id the table lacks.
#include <string>

#include "language/english_strings.h"

namespace tavrix {

inline std::string languageText(int id) {
    const char* text = id != 0 ? englishString(id) : nullptr;
    return text ? text : "";
}

}  // namespace tavrix

/*
 * Compares a typed access code with the expected one while ignoring letter case; codes of
 * different lengths never match.
 */
#include "sensorlink/factory_defaults.h"

#include <algorithm>
#include <cctype>

namespace sensorlink {

bool accessCodeMatches(const std::string& typed, const std::string& code) {
    return std::equal(typed.begin(), typed.end(), code.begin(), code.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
}

}  // namespace sensorlink

#include "sensorlink/echoed_argument.h"

namespace sensorlink {
namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string echoedArgument(std::string_view text) {
    std::size_t characters = 0;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        if (continuesCharacter(text[end])) continue;
        if (characters == kEchoedArgumentCharacters) break;
        ++characters;
    }
    const bool cut = end < text.size();
    return "'" + std::string(text.substr(0, end)) + (cut ? "'..." : "'");
}

}  // namespace sensorlink

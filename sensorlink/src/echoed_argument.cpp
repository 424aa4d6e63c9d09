#include "sensorlink/echoed_argument.h"

namespace sensorlink {
namespace {

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` that stands for a
// printable character, or 0 (a control character, a C1 control, a stray or
// malformed byte).
std::size_t printableSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuesCharacter(text[at + i])) return 0;
    // U+0080 to U+009F: the C1 controls (0x9B starts an escape sequence on some terminals).
    if (lead == 0xC2 && byte(1) <= 0x9F) return 0;
    return length;
}

}  // namespace

std::string echoedFileName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        if (const std::size_t length = printableSequence(name, at)) {
            text.append(name.substr(at, length));
            at += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(name[at++]);
        text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    return text;
}

std::string echoedArgument(std::string_view text) {
    std::size_t characters = 0;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        if (continuesCharacter(text[end])) continue;
        if (characters == kEchoedArgumentCharacters) break;
        ++characters;
    }
    const bool cut = end < text.size();
    return "'" + echoedFileName(text.substr(0, end)) + (cut ? "'..." : "'");
}

}  // namespace sensorlink

// Fuzz target: the firmware image read from hexadecimal text. The image never
// exceeds the largest one allowed, and printed back as hexadecimal text and
// read again it gives the same image. An input that starts with '~' is the
// text after it repeated past the largest image, so that the bound is met;
// such a text is only checked against the bound (reading it again would cost
// many times the time of all other inputs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sensorlink/firmware_burner.h"

namespace {

using sensorlink::kMaxFirmwareImage;

void require(bool holds) {
    if (!holds) __builtin_trap();
}

bool isRepeated(const uint8_t* data, std::size_t size) { return size >= 2 && data[0] == '~'; }

std::string textOf(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!isRepeated(data, size)) return text;
    text.erase(0, 1);
    while (text.size() <= 2 * kMaxFirmwareImage + 2) text += text;
    return text;
}

// Two digits per byte, with one of the separators the format allows.
std::string printed(const std::vector<uint8_t>& image, const char* separator) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::string_view gap(separator);
    std::string text(image.size() * (2 + gap.size()), ' ');
    std::size_t at = 0;
    for (const uint8_t byte : image) {
        text[at++] = kDigits[byte >> 4];
        text[at++] = kDigits[byte & 0xF];
        at = gap.copy(text.data() + at, gap.size()) + at;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text = textOf(data, size);
    bool tooLarge = false;
    const std::vector<uint8_t> image = sensorlink::parseFirmwareText(text, tooLarge);
    require(image.size() <= kMaxFirmwareImage);
    require(!tooLarge || image.size() == kMaxFirmwareImage);
    require(image.size() <= text.size());
    if (isRepeated(data, size)) return 0;

    const char* const separators[] = {"", " ", "\r\n", "\t"};
    bool againTooLarge = true;
    require(sensorlink::parseFirmwareText(printed(image, separators[size % 4]), againTooLarge) == image);
    require(!againTooLarge);
    return 0;
}

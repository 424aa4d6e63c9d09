#include "sensorlink/firmware_file_check.h"

#include <cstring>
#include <vector>

#include "platform/whole_file.h"
#include "sensorlink/firmware_burner.h"

namespace sensorlink {
namespace {

// The first character that ends reading, as the image's reader sees it.
std::string stopPosition(const std::string& text) {
    const auto at = text.find_first_not_of("0123456789abcdefABCDEF \t\r\n\v\f");
    if (at == std::string::npos) return {};
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i, ++column)
        if (text[i] == '\n') {
            ++line;
            column = 0;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " ('" + text[at] + "')";
}

}  // namespace

FirmwareFileCheck checkFirmwareFile(const std::string& path) {
    std::string text;
    if (const int error = platform::readWholeFile(path, kMaxFirmwareTextBytes, text)) {
        FirmwareFileCheck check;
        check.reason = platform::wholeFileErrorText(error, kMaxFirmwareTextBytes);
        return check;
    }
    return checkFirmwareText(text);
}

FirmwareFileCheck checkFirmwareText(const std::string& text) {
    FirmwareFileCheck check;
    bool tooLarge = false;
    const std::vector<uint8_t> image = parseFirmwareText(text, tooLarge);
    check.bytes = image.size();
    if (tooLarge) {
        check.reason = "it holds more than " + std::to_string(kMaxFirmwareImage) + " bytes";
        return check;
    }
    check.stoppedAt = stopPosition(text);
    if (image.empty()) {
        check.reason = "it holds no hexadecimal byte value" +
                       (check.stoppedAt.empty() ? std::string() : " before " + check.stoppedAt);
        return check;
    }
    std::size_t start = 0;
    while (start < image.size()) {
        if (start + 2 > image.size()) {
            check.reason = "it ends with a single byte at offset " + std::to_string(start) +
                           " where a frame's two length bytes should be";
            return check;
        }
        const std::size_t length = std::size_t{image[start]} << 8 | image[start + 1];
        if (start + 2 + length > image.size()) {
            check.reason = "the frame at offset " + std::to_string(start) + " announces " + std::to_string(length) +
                           " bytes, but the image ends " + std::to_string(image.size() - start - 2) + " bytes later";
            return check;
        }
        start += 2 + length;
        ++check.frames;
    }
    check.usable = true;
    return check;
}

}  // namespace sensorlink

/*
 * Checks a firmware text file before it is used and states where and why its text fails.
 * checkFirmwareFile reads the file under the same size limit as the burner and passes the text to
 * checkFirmwareText. That function parses the text with parseFirmwareText and then walks the
 * length-prefixed frames. A text is marked usable only when it parses fully, is not empty and
 * divides exactly into frames. The position helpers turn a byte offset into a line, a column and a
 * shown character.
 */
#include "sensorlink/firmware_file_check.h"

#include <cstring>
#include <vector>

#include "platform/whole_file.h"
#include "sensorlink/firmware_burner.h"

namespace sensorlink {

std::string firmwareTextLineColumn(const std::string& text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i, ++column)
        if (text[i] == '\n') {
            ++line;
            column = 0;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string firmwareTextPosition(const std::string& text, std::size_t offset) {
    std::string shown;
    if (offset < text.size()) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Printable characters show as themselves, while a backslash or any other byte shows as
        // \xNN, so a tab shows as \x09. An offset past the end shows as ''.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            shown = std::string(1, static_cast<char>(byte));
        else
            shown = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    return firmwareTextLineColumn(text, offset) + " ('" + shown + "')";
}

std::string describeFirmwareTextStop(const std::string& text, const FirmwareTextStop& stop) {
    switch (stop.fault) {
    case FirmwareTextStop::Fault::NotHexadecimal:
        return firmwareTextPosition(text, stop.offset) + " is neither a hexadecimal digit nor white space";
    case FirmwareTextStop::Fault::OddDigits:
        return firmwareTextLineColumn(text, stop.offset) + ": an odd number of hexadecimal digits (a digit is missing)";
    case FirmwareTextStop::Fault::None:
        break;
    }
    return {};
}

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
    FirmwareTextStop stop;
    const std::vector<uint8_t> image = parseFirmwareText(text, tooLarge, &stop);
    // The byte count is filled in even when the text is refused.
    check.bytes = image.size();
    if (tooLarge) {
        check.reason = "it holds more than " + std::to_string(kMaxFirmwareImage) + " bytes";
        return check;
    }
    // The image would be what comes before the fault: a cut-off part of
    // what the file's writer meant, which no sensor must run.
    if (stop.fault != FirmwareTextStop::Fault::None) {
        check.stoppedAt = firmwareTextPosition(text, stop.offset);
        check.reason = describeFirmwareTextStop(text, stop);
        if (stop.fault == FirmwareTextStop::Fault::NotHexadecimal)
            check.reason += " (after " + std::to_string(image.size()) + (image.size() == 1 ? " byte" : " bytes") +
                            "): a firmware file holds nothing but hexadecimal byte values";
        return check;
    }
    if (image.empty()) {
        check.reason = "it holds no hexadecimal byte value";
        return check;
    }
    std::size_t start = 0;
    while (start < image.size()) {
        // A frame needs both of its length bytes, so one leftover byte cannot start a frame.
        if (start + 2 > image.size()) {
            check.reason = "it ends with a single byte at offset " + std::to_string(start) +
                           " where a frame's two length bytes should be";
            return check;
        }
        const std::size_t length = std::size_t{image[start]} << 8 | image[start + 1];
        // For example, the image 00 05 AA has a frame at offset 0 that announces 5 bytes, but the
        // image ends 1 byte later.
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

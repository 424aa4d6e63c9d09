#pragma once
// A firmware file as checked before the sensor is sent into its bootloader: it must
// give an image that the bootloader can take whole.
#include <cstddef>
#include <string>

namespace sensorlink {

struct FirmwareTextStop;

struct FirmwareFileCheck {
    bool usable = false;
    std::string reason;      // why not, when not usable
    std::size_t bytes = 0;   // the image's size
    std::size_t frames = 0;  // the length-prefixed frames it holds
    // Where reading stopped before the end of the text (a character that is
    // neither a hexadecimal digit nor white space, or the first digit of a
    // run with an odd number of digits), as "line L, column C ('x')"; empty
    // when the whole text was read. Such a file is refused.
    std::string stoppedAt;
};

// Readable; from start to end nothing but hexadecimal byte values and white
// space, which give a non-empty image of at most 262144 bytes that consists
// of whole frames (two length bytes, most significant first, and that many
// bytes).
FirmwareFileCheck checkFirmwareFile(const std::string& path);
// The same for the text of a firmware file read already.
FirmwareFileCheck checkFirmwareText(const std::string& text);

// The character at `offset` of a firmware text as a message names it:
// "line 2, column 7 (';')", a byte that is not printable ASCII as '\xNN'.
std::string firmwareTextPosition(const std::string& text, std::size_t offset);
// The same without the character: "line 2, column 7".
std::string firmwareTextLineColumn(const std::string& text, std::size_t offset);
// Why reading stopped early, for a message: "line 2, column 7 (';') is
// neither a hexadecimal digit nor white space", "line 3, column 17: an odd
// number of hexadecimal digits (a digit is missing)"; empty when it did not.
std::string describeFirmwareTextStop(const std::string& text, const FirmwareTextStop& stop);

}  // namespace sensorlink

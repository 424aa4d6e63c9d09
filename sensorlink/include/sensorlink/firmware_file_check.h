#pragma once
// A firmware file as checked before the sensor is sent into its bootloader: it must
// give an image that the bootloader can take whole.
#include <cstddef>
#include <string>

namespace sensorlink {

struct FirmwareFileCheck {
    bool usable = false;
    std::string reason;      // why not, when not usable
    std::size_t bytes = 0;   // the image's size
    std::size_t frames = 0;  // the length-prefixed frames it holds
    // Where reading stopped before the end of the text (a character that is
    // neither a hexadecimal digit nor white space), as "line L, column C
    // ('x')"; empty when the whole text was read. The image is what came
    // before it.
    std::string stoppedAt;
};

// Readable; parses to a non-empty image of at most 262144 bytes that consists
// of whole frames (two length bytes, most significant first, and that many
// bytes).
FirmwareFileCheck checkFirmwareFile(const std::string& path);
// The same for the text of a firmware file read already.
FirmwareFileCheck checkFirmwareText(const std::string& text);

}  // namespace sensorlink

#pragma once
// The file tavrix-sensor-sim writes the bootloader's image to: opened (created
// or emptied) when the program starts, so that a path that cannot be written
// is refused before serving begins, and filled when the program ends.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace simulator {

using platform::UniqueFd;

class ImageOutFile {
public:
    // Both return an empty text, or why the file cannot be written.
    std::string open(const std::string& path);
    // Replaces the file's content with the image's bytes.
    std::string write(const std::vector<uint8_t>& image);

private:
    UniqueFd fd_;
};

}  // namespace simulator

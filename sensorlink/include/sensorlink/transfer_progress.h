#pragma once
// What a long transfer tells whoever watches it, as it happens: the backup
// engine after each field and once at its end, the firmware burner once the
// image is known, after each accepted frame and for each new message line.
// The notifications are called on the thread that does the work (the
// transfer thread, the device's worker); a watcher with a window posts each
// one to its own thread and does nothing else there, a watcher that may
// block (the tool) hands it to a waiting thread.
#include <cstddef>
#include <functional>
#include <string>

namespace sensorlink {

// A backup or a restore: one notification each time the count of fields
// done changes, and a last one with `finished` once the run has ended
// (the engine's results are readable then).
struct TransferProgress {
    int step = 0;           // fields done: read in the pass under way (backup), written (restore)
    int total = 0;          // the fields of the run
    bool finished = false;  // the run has ended; no notification follows
    int error = 0;          // once finished: the engine's error code (0 none)
    bool cancelled = false; // once finished: the run ended because of a cancel
};
using TransferObserver = std::function<void(const TransferProgress&)>;

// A firmware download, once the burner has read the image.
struct FirmwareProgress {
    std::size_t bytesWritten = 0;
    std::size_t imageSize = 0;
    std::size_t framesWritten = 0;
    std::size_t frameCount = 0;
};

// Either may be empty.
struct FirmwareObserver {
    // The image is known (nothing sent yet), then after each accepted frame.
    std::function<void(const FirmwareProgress&)> progress;
    // A line added to the burner's message list, in the list's order.
    std::function<void(const std::string&)> message;
};

}  // namespace sensorlink

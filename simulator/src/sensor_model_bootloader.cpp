// The sensor's bootloader: length-prefixed frames, each acknowledged with one
// byte, and the faults it shows on demand.
#include "simulator/sensor_model.h"

namespace simulator {

std::vector<Reply> SensorModel::handleBootFrameLocked(const std::vector<uint8_t>& frame) {
    if (faults_.silent) return {};
    // A resend of a rejected frame carries the same number: the count of
    // frames accepted so far, plus one.
    const int frameNumber = bootFramesAcked_ + 1;
    const bool nakHere = faults_.nakFrames.count(frameNumber) != 0;
    const bool silentHere = faults_.silentFrames.count(frameNumber) != 0;
    const bool faulted =
        (nakHere || silentHere) && (!faults_.failFramesOnce || bootFramesFailed_.insert(frameNumber).second);
    const int delayMs = faults_.delayedFields.empty() ? faults_.replyDelayMs : 0;

    if (faulted && silentHere) return {};
    if (faulted) return {Reply{{kNak}, delayMs}};
    image_.insert(image_.end(), frame.begin(), frame.end());
    ++bootFramesAcked_;
    return {Reply{{kBootAck}, delayMs}};
}

}  // namespace simulator

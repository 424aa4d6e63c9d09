#pragma once
// A model of the analog position sensor as seen from its serial line: the 256
// fields, programming mode, write protection, the EEPROM spaces, the
// bootloader, power cycles through RTS and faults on demand. Thread-safe: the
// line serving it and a test or program driving it may call it concurrently.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace simulator {

// Faults the model shows on demand. Field sets name the field of a Get or Set.
// A silent or refused request has no effect on the sensor (it was not heard,
// or it was turned down); a malformed, short or delayed reply belongs to a
// request that was carried out.
struct FaultSettings {
    bool silent = false;                  // no reply to anything
    std::set<uint8_t> silentFields;       // no reply for these fields
    std::set<uint8_t> refusedFields;      // 15 0D for these fields
    int refusalsLeft = -1;                // refusals still to give (then answered as usual); -1 always
    std::set<uint8_t> malformedFields;    // right length, wrong terminator
    std::set<uint8_t> shortFields;        // the reply is cut to 3 bytes (Get) or 1 byte (Set)
    std::set<uint8_t> keptFields;         // a Set is acknowledged but the old value stays
    int replyDelayMs = 0;                 // every reply starts this much later
    std::set<uint8_t> delayedFields;      // if not empty, replyDelayMs applies only to these
    // The reply to these fields is sent twice, the second time
    // repeatAfterMs after the first has begun (a sensor that repeats
    // itself; the pacing of a line puts it after the first, never across).
    std::set<uint8_t> repeatedFields;
    int repeatAfterMs = 0;
    // Bootloader: frames (1-based) answered with another byte, or not at all.
    std::set<int> nakFrames;              // answered with 0x15 instead of 0x11
    std::set<int> silentFrames;           // not answered
    bool failFramesOnce = true;           // nakFrames/silentFrames hit only the first send
};

// A reply the model sends: bytes, starting delayMs after the request arrived.
struct Reply {
    std::vector<uint8_t> bytes;
    int delayMs = 0;
};

// One complete frame taken from the bytes handed to receive(), with the
// replies it caused. `endIndex` is the index, in those bytes, of the frame's
// last byte: a line that paces bytes knows from it when the frame was
// complete.
struct FrameEvent {
    std::vector<uint8_t> frame;
    std::vector<Reply> replies;
    std::size_t endIndex = 0;
};

using ModelClock = std::chrono::steady_clock;

class SensorModel {
public:
    static constexpr uint32_t kSecurityCode = 0x5A455751;
    static constexpr uint32_t kProgrammingValue = 0x50524F47;
    static constexpr uint8_t kAck = 0x06;
    static constexpr uint8_t kNak = 0x15;
    static constexpr uint8_t kTerminator = 0x0D;
    static constexpr uint8_t kBootAck = 0x11;
    static constexpr std::chrono::milliseconds kDefaultBootloaderQuietLimit{2000};

    SensorModel();  // a 1000 mm sensor, both outputs fitted, magnets at 250 and 750 mm

    // Bytes arriving from the PC; returns the replies they cause, if any.
    // Bytes of an incomplete frame are kept until the rest arrives.
    std::vector<Reply> receive(const uint8_t* data, std::size_t n);
    // The same, frame by frame; `at` is when the last of the bytes arrived
    // (it starts the bootloader's quiet period anew).
    std::vector<FrameEvent> receiveFrames(const uint8_t* data, std::size_t n,
                                          ModelClock::time_point at = ModelClock::now());
    // Drops a partly received frame (the PC purged the line).
    void discardPartialFrame();

    // RTS high switches the sensor's supply off; low switches it back on,
    // which counts one power cycle and restarts the sensor: out of
    // programming mode, write protected, fields reloaded from the EEPROM user
    // space, into the bootloader if it was asked for.
    void setRts(bool high);
    bool rts() const;
    // Where no RTS can be seen (a pseudo-terminal) the bootloader starts at
    // once after the enter-bootloader command. The power cycle that a real
    // sensor needs to start it may still come (a supply switched another
    // way): a bootloader started at once that has taken no frame yet is back
    // after the next power-up.
    void setBootloaderWithoutPowerCycle(bool atOnce);
    // Where no power cycle can end the bootloader either, it ends by itself
    // after this long without a byte: the sensor restarts as at power-up and
    // a partly received frame is dropped. Zero: only a power cycle ends it.
    // The limit is kept by a line that calls idle(); 2000 ms by default.
    void setBootloaderQuietLimit(std::chrono::milliseconds limit);
    // When the bootloader ends unless a byte arrives first; nothing while it
    // is not running or has no limit.
    std::optional<ModelClock::time_point> bootloaderQuietDeadline() const;
    // Ends the bootloader if its quiet limit has passed by `now`; true when
    // it did.
    bool idle(ModelClock::time_point now);

    int32_t field(uint8_t number) const;
    void setField(uint8_t number, int32_t value);
    // Sets live values and the EEPROM user space alike (the sensor as found).
    void setStoredField(uint8_t number, int32_t value);
    // Loads "%02X:%08X" lines (a backup or demonstration file) as stored
    // values. Lines that are not of that form are skipped (header, blanks).
    // Returns the number of fields loaded.
    int loadStoredFields(const std::string& text);

    // Magnet positions in micrometres (magnet 1 or 2).
    void setMagnetPosition(int magnet, int32_t micrometres);

    void setFaults(const FaultSettings& faults);
    FaultSettings faults() const;

    bool inProgrammingMode() const;
    bool securityReleased() const;
    bool inBootloader() const;
    int powerCycles() const;
    int programmingRequests() const;  // programming-mode frames received
    int eepromSaves() const;          // Sets of 0x44 accepted
    // Complete frames received since construction; not reset by
    // clearFramesReceived().
    int requestsReceived() const;
    // Every complete frame received, in order (requests and bootloader frames).
    std::vector<std::vector<uint8_t>> framesReceived() const;
    void clearFramesReceived();
    // A long-running server turns the frame record off so that it does not
    // grow without end; on by default.
    void setRecordFrames(bool record);
    // The firmware image received by the bootloader: the frames it
    // acknowledged, joined whole (length bytes included), so that a complete
    // download equals the image file's bytes. Emptied when the bootloader
    // starts, kept when it ends.
    std::vector<uint8_t> receivedImage() const;
    // The EEPROM user space value of a field.
    int32_t userSpaceField(uint8_t number) const;
    int32_t factorySpaceField(uint8_t number) const;
    int32_t lastSetDac() const;  // value of the last Set of 0x48

private:
    using Fields = std::array<int32_t, 256>;

    std::vector<Reply> handleFrameLocked(const std::vector<uint8_t>& frame);
    std::vector<Reply> handleBootFrameLocked(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> answerGetLocked(uint8_t number) const;
    std::vector<uint8_t> answerSetLocked(uint8_t number, uint32_t value);
    std::vector<uint8_t> runCommandLocked(uint8_t number, uint32_t value);
    std::vector<Reply> shapeReplyLocked(uint8_t number, std::vector<uint8_t> bytes) const;
    // How many bytes the frame that begins the pending bytes needs in all,
    // or 0 while that is not known yet.
    std::size_t expectedFrameLengthLocked() const;
    void restartLocked();
    void enterBootloaderLocked();
    int32_t readFieldLocked(uint8_t number) const;
    void storeFieldLocked(uint8_t number, int32_t value, bool alsoUserSpace);

    mutable std::mutex mutex_;
    Fields live_{};
    Fields user_{};
    Fields factory_{};
    std::array<int32_t, 2> magnets_{};
    std::vector<uint8_t> pending_;
    FaultSettings faults_;
    bool rts_ = false;
    bool programming_ = false;
    bool released_ = false;
    bool bootloaderRequested_ = false;
    bool bootloader_ = false;
    bool bootloaderAtOnce_ = false;
    bool bootloaderStartedAtOnce_ = false;  // the current bootloader run, by the command alone
    std::chrono::milliseconds bootloaderQuietLimit_ = kDefaultBootloaderQuietLimit;
    ModelClock::time_point bootloaderHeardAt_{};  // the bootloader's last byte, or its start
    bool recordFrames_ = true;
    int powerCycles_ = 0;
    int programmingRequests_ = 0;
    int eepromSaves_ = 0;
    int requestsReceived_ = 0;
    int bootFramesAcked_ = 0;            // frames of this bootloader run acknowledged so far
    std::set<int> bootFramesFailed_;     // frame numbers that a fault already hit once
    int32_t lastSetDac_ = 0;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint8_t> image_;
};

}  // namespace simulator

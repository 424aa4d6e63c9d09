// The device's worker thread: the only code that touches the line.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/main_window_poster.h"
#include "format_text.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_serial_device.h"

using namespace sensorlink;

TavrixAnalogSerialDevice::Work TavrixAnalogSerialDevice::waitForWork(DeviceRequest& request) {
    std::unique_lock lock(stateMutex_);
    // A magnet reading first, then the pending request; the stop only once
    // nothing is pending, so that every accepted request is served.
    stateChanged_.wait(lock, [this] {
        return state_.magnetReadWanted || (state_.pending && !state_.pendingTaken) || state_.stopWanted;
    });
    if (state_.magnetReadWanted) return Work::MagnetRead;
    if (state_.pending && !state_.pendingTaken) {
        state_.pendingTaken = true;
        request = *state_.pending;
        return Work::Request;
    }
    return Work::Stop;
}

void TavrixAnalogSerialDevice::workerLoop() {
    for (;;) {
        DeviceRequest request;
        const Work work = waitForWork(request);
        if (work == Work::Stop) break;
        if (work == Work::MagnetRead) {
            readMagnets();
            continue;
        }
        restUntil(request.restUntil);
        const int result = serveRequest(request);
        // The installed callback hears only of the requests posted past the
        // runner: a result goes to the one who asked for it.
        if (!runner_.requestFinished(result)) executeCallback(result);
        releaseRequest();
    }
    std::lock_guard lock(stateMutex_);
    state_.workerRunning = false;
    // Nobody may stay waiting for a magnet reading that will never come.
    stateChanged_.notify_all();
}

bool TavrixAnalogSerialDevice::aborting() const {
    std::lock_guard lock(stateMutex_);
    return state_.abortWanted;
}

bool TavrixAnalogSerialDevice::needsBringingOnline() const {
    std::lock_guard lock(stateMutex_);
    return state_.needsBringingOnline;
}

void TavrixAnalogSerialDevice::setNeedsBringingOnline(bool needs) {
    std::lock_guard lock(stateMutex_);
    state_.needsBringingOnline = needs;
}

int TavrixAnalogSerialDevice::serveRequest(const DeviceRequest& request) {
    const uint8_t field = request.field;
    switch (request.kind) {
        case DeviceRequest::Kind::BringOnline:
            // Stand-alone, a bring-online cycles the sensor's power, and any
            // bring-online leaves the write protection to be released anew.
            setNeedsBringingOnline(true);
            if (demoMode) {
                pause(100);
                return 1;
            }
            return bringOnline(request.bringOnlineAttempts()) ? 1 : 0;
        case DeviceRequest::Kind::Read:
            return (demoMode ? demoRead(field) : getField(field)) ? 1 : 0;
        case DeviceRequest::Kind::Write: {
            const bool written = demoMode ? demoWrite(field) : setField(field, request.replyTimeMs);
            // Only a sensor in programming mode accepts the release.
            if (written && field == field::kSecurityRelease) setNeedsBringingOnline(false);
            return written ? 1 : 0;
        }
        case DeviceRequest::Kind::CyclePower:
            if (!demoMode) {
                setNeedsBringingOnline(true);
                cyclePower();
            }
            return 1;
        case DeviceRequest::Kind::ConfirmInStep:
            return demoMode || confirmInStep() ? 1 : 0;
        case DeviceRequest::Kind::ReadMagnets:
            readMagnets();
            return 1;
        case DeviceRequest::Kind::DownloadFirmware:
            // The sensor restarts into its bootloader and then into the new firmware.
            setNeedsBringingOnline(true);
            return downloadFirmware(request.path, request.watch.get());
    }
    return 0;
}

void TavrixAnalogSerialDevice::readMagnets() {
    magnetPos1 = (getField(field::kMagnet1Position) ? dataElements[field::kMagnet1Position] * 0.001 : 0.0);
    if (inQTX__ == 0) {
        pause(10);
        magnetPos2 = (getField(field::kMagnet2Position) ? dataElements[field::kMagnet2Position] * 0.001 : 0.0);
    }
    pause(250);
    std::lock_guard lock(stateMutex_);
    state_.magnetReadWanted = false;
    ++state_.magnetCyclesDone;
    stateChanged_.notify_all();
}

namespace {
// Without a valid reply the sensor may still be answering: its reply can
// come after the read has given up. A refusal is a whole reply.
bool replyMayStillCome(ReplyVerdict verdict) {
    return verdict == ReplyVerdict::NoResponse || verdict == ReplyVerdict::Invalid;
}

// The bytes of the reply still to come: the rest of a reply cut short, or a
// whole reply when what came was not the start of one (a reply of another
// kind, which is itself late).
std::size_t missingReplyBytes(std::size_t received, std::size_t replyLength) {
    return received < replyLength ? replyLength - received : replyLength;
}
}  // namespace

bool TavrixAnalogSerialDevice::getField(uint8_t field) {
    if (demoMode) return demoRead(field);
    const auto request = getRequest(field);
    std::chrono::steady_clock::time_point sentAt;
    uint8_t reply[kGetReplyLength];
    std::size_t n = 0;
    if (!sendInStep(request.data(), request.size(), sentAt, reply, n)) return false;
    if (n < sizeof reply) n += serialRead(reply + n, sizeof reply - n);
    int32_t value = 0;
    const ReplyVerdict verdict = judgeGetReply(reply, n, value);
    lastVerdict_ = verdict;
    if (replyMayStillCome(verdict)) oweReply(sentAt, kDefaultTimeoutMs, missingReplyBytes(n, sizeof reply));
    if (verdict != ReplyVerdict::Accepted) return false;
    dataElements[field] = value;
    return true;
}

bool TavrixAnalogSerialDevice::setField(uint8_t field, uint32_t replyTimeMs) {
    // A command may take longer than the default reply time (the EEPROM
    // saves up to 2000 ms), and a request may name its own; the default is
    // back after the reply, whatever the outcome.
    const auto command = findCommandField(field);
    const uint32_t replyTime = replyTimeMs != 0 ? replyTimeMs : command ? command->replyTimeMs : kDefaultTimeoutMs;
    const auto request = setRequest(field, dataElements[field]);
    std::chrono::steady_clock::time_point sentAt;
    uint8_t reply[kSetReplyLength];
    std::size_t n = 0;
    if (!sendInStep(request.data(), request.size(), sentAt, reply, n)) return false;
    if (replyTime != kDefaultTimeoutMs) setCommTimeout(replyTime);
    if (n < sizeof reply) n += serialRead(reply + n, sizeof reply - n);
    const ReplyVerdict verdict = judgeSetReply(reply, n);
    lastVerdict_ = verdict;
    if (replyTime != kDefaultTimeoutMs) setCommTimeout(kDefaultTimeoutMs);
    if (replyMayStillCome(verdict)) oweReply(sentAt, replyTime, missingReplyBytes(n, sizeof reply));
    return verdict == ReplyVerdict::Accepted;
}

bool TavrixAnalogSerialDevice::bringOnline(int attempts) {
    settleOwedReply();
    setCommTimeout(kBringOnlineTimeoutMs);
    bool online = false;
    bool unanswered = false;  // a frame's acknowledgement may still come
    for (int attempt = 1; attempt <= attempts && !online && !aborting(); ++attempt) {
        if (inQTX__ == 0) {
            setRts(true);
            pause(500);
            setRts(false);
            pause(350);
        }
        for (int i = 0; i < 7 && !online && !aborting(); ++i) {
            serialWrite(progFrame.data(), progFrame.size());
            uint8_t reply[kSetReplyLength];
            const std::size_t n = serialRead(reply, sizeof reply);
            const ReplyVerdict verdict = judgeSetReply(reply, n);
            online = verdict == ReplyVerdict::Accepted;
            unanswered = unanswered || replyMayStillCome(verdict);
        }
    }
    // The frames went out with the bring-online reply time, so a reply to
    // one of them is late once that much quiet has passed. (Frames go
    // unanswered while a sensor starts, and a starting sensor does not
    // answer them later: the full late-reply wait would cost every start.)
    if (unanswered) letLineGoQuiet();
    setCommTimeout(kDefaultTimeoutMs);
    return online;
}

void TavrixAnalogSerialDevice::cyclePower() {
    setRts(true);
    pause(500);
    setRts(false);
}

int TavrixAnalogSerialDevice::downloadFirmware(const std::string& path, DownloadWatch* watch) {
    burner.setPort(port_.get());
    burner.setWatch(watch);
    const int result = enterBootloaderAndDownload(path);
    // The watch belongs to this request: a later download must not tell it.
    burner.setWatch(nullptr);
    return result;
}

int TavrixAnalogSerialDevice::enterBootloaderAndDownload(const std::string& path) {
    // A sensor in its bootloader runs no firmware until an image arrives
    // whole: an image the bootloader cannot take is refused before then.
    if (!burner.acceptsFile(path)) return 0;
    settleOwedReply();
    if (inQTX__ == 0) {
        // The sensor starts its bootloader at the next power-up. One that
        // refused or did not answer the command still runs its firmware, and
        // an image sent now would go to that firmware: the download ends
        // here, its verdict the command's.
        dataElements[field::kEnterBootloader] = kSecurityReleaseCode;
        if (!setField(field::kEnterBootloader)) {
            burner.note(sensorlink::formatText(
                "%s (Set of field $%02X: %s); no image byte was sent", kBootloaderNotEntered,
                static_cast<unsigned>(field::kEnterBootloader), verdictText(lastVerdict_.load())));
            return 0;
        }
        pause(250);
        cyclePower();
        pause(1000);
    }
    setCommTimeout(kFirmwareTimeoutMs);
    const int result = burner.download(path);
    setCommTimeout(kDefaultTimeoutMs);
    return result;
}

void TavrixAnalogSerialDevice::setRts(bool high) {
    if (!port_) return;
    if (int e = port_->setRts(high)) log(sensorlink::formatText(high ? "Unable to set RTS. Error = %d" : "Unable to clear RTS. Error = %d", e));
}

void TavrixAnalogSerialDevice::pause(int milliseconds) {
    std::unique_lock lock(stateMutex_);
    stateChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return state_.abortWanted; });
}

void TavrixAnalogSerialDevice::restUntil(DeviceRequest::Clock::time_point until) {
    // Most requests owe no rest: they take no lock for it.
    if (until <= DeviceRequest::Clock::now()) return;
    std::unique_lock lock(stateMutex_);
    stateChanged_.wait_until(lock, until, [this] { return state_.abortWanted; });
}

void TavrixAnalogSerialDevice::markLinkMissing() {
    commMissing = 1;
    setNeedsBringingOnline(true);
    platform::postToMainWindow(lostLinkMessage, 0, 0);
}

void TavrixAnalogSerialDevice::serialWrite(const uint8_t* bytes, std::size_t n) {
    if (!port_) return;
    if (int e = port_->purge()) {
        log(sensorlink::formatText("Error in PurgeComm. Error = %d", e));
        markLinkMissing();
    }
    std::size_t written = 0;
    if (int e = port_->write(bytes, n, written)) {
        // Part of the frame may have gone out before the line failed: the
        // line is lost all the same.
        log(sensorlink::formatText("Error in WriteFile. Error = %d", e));
        markLinkMissing();
        return;
    }
    if (written != n) {
        log(sensorlink::formatText("Incorrect byte count in WriteFile. Buffer Size = %d, Wrote = %d", static_cast<int>(n),
                   static_cast<int>(written)));
        return;
    }
    log(formatLogLine(true, bytes, n, inQTX__ == 0));
}

std::size_t TavrixAnalogSerialDevice::serialRead(uint8_t* buffer, std::size_t n) {
    if (!port_) return 0;
    std::size_t received = 0;
    if (int e = port_->read(buffer, n, received)) {
        log(sensorlink::formatText("Error in ReadFile. Error = %d", e));
        return 0;
    }
    log(formatLogLine(false, buffer, received, inQTX__ == 0));
    return received;
}

bool TavrixAnalogSerialDevice::demoRead(uint8_t field) {
    int32_t value = 0;
    bool found = false;
    std::string line;
    if (!demoFile.read(field, value, found, line)) return false;
    if (found) dataElements[field] = value;
    log("Demo Mode Read: " + line);
    return true;
}

bool TavrixAnalogSerialDevice::demoWrite(uint8_t field) {
    std::string line;
    if (!demoFile.write(field, dataElements[field], line)) return false;
    log("Demo File Write: " + line);
    return true;
}

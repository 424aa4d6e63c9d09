#include "firmware_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "sensorlink/field_catalogue.h"
#include "sensorlink/firmware_burner.h"

namespace tavrix {
namespace {

constexpr std::chrono::milliseconds kPollSlice{100};
constexpr const char* kRetriesExceeded = "Retries exceeded";
// The sensor's line: 4800 baud, ten bits a byte.
constexpr double kLineBytesPerSecond = 480.0;
constexpr const char* kLeftInBootloader = "the sensor in its bootloader without firmware until a new download";

using Clock = std::chrono::steady_clock;

// What the download has done and about how long the rest takes: at the pace
// of the bytes accepted since it began, or before the first at the line's.
class DownloadAccount {
public:
    DownloadAccount(const FirmwareBurner& burner, std::size_t imageBytes) : burner_(burner), size_(imageBytes) {}

    // Called at every look at the progress: the download has begun once the
    // burner knows the image.
    void look() {
        if (!begun_ && burner_.imageSize() != 0) {
            begun_ = true;
            start_ = Clock::now();
        }
    }
    std::size_t written() const { return begun_ ? std::min(burner_.bytesWritten(), size_) : 0; }
    std::string progress() const {
        const std::size_t done = written();
        const double left = static_cast<double>(size_ - done);
        const double seconds = done == 0 ? left / kLineBytesPerSecond
                                         : std::chrono::duration<double>(Clock::now() - start_).count() * left /
                                               static_cast<double>(done);
        char text[128];
        std::snprintf(text, sizeof text, "%zu of %zu bytes sent, about %.0f s left", done, size_, seconds);
        return text;
    }
    std::size_t size() const { return size_; }

private:
    const FirmwareBurner& burner_;
    const std::size_t size_;
    bool begun_ = false;
    Clock::time_point start_;
};

std::string progressOf(const FirmwareBurner& burner) {
    const std::size_t size = burner.imageSize();
    // The image size is known once the device has brought the sensor into
    // its bootloader (which takes it about two seconds) and the burner has
    // read the file.
    if (size == 0) return "firmware: entering the bootloader";
    const std::size_t written = burner.bytesWritten();
    return progressLine("firmware", written, size, byteProgressDetail(written, size));
}

// Why the download failed: a failure of the line itself (an adapter
// pulled, a serial bridge gone) before all else, for the unanswered frames
// after it follow from it; else the burner's last message, and for a frame
// given up the reason of its last send.
std::string failureCause(const SensorSession& session, const std::vector<std::string>& messages) {
    for (const std::string& message : messages)
        if (tellsOfALineFailure(message)) return "the line was lost (" + message + ")";
    if (session.lineLost()) return "the line was lost";
    if (messages.empty()) return "no message from the download";
    const std::string& last = messages.back();
    if (last == kRetriesExceeded && messages.size() > 1) return last + " (last send: " + messages[messages.size() - 2] + ")";
    return last;
}

}  // namespace

ExitCode runFirmware(SensorSession& session, const InputFile& image, std::ostream& out, std::ostream& err,
                     ProgressBar& progress, const platform::InterruptWait& interrupted) {
    TavrixAnalogSerialDevice& device = session.device();
    const FirmwareBurner& burner = device.firmwareBurner();
    bool tooLarge = false;
    DownloadAccount account(burner, sensorlink::parseFirmwareText(image.text, tooLarge).size());
    int interrupts = 0;
    const auto look = [&] {
        account.look();
        progress.show(progressOf(burner));
        if (interrupts < 2 && interrupted(std::chrono::milliseconds(0))) {
            progress.finish();
            if (++interrupts == 1)
                err << "tavrix: interrupted: the firmware download (" << account.progress()
                    << ") is finished first. A second Ctrl-C abandons it, leaving " << kLeftInBootloader << ".\n"
                    << std::flush;
        }
        // Until the download has ended: a cancel that came before the device
        // began it would be lost.
        if (interrupts == 2) device.cancelFirmwareDownload();
    };
    const sensorlink::RequestResult result = session.downloadFirmware(image, kPollSlice, look);
    // A refused or unanswered enter-bootloader command ends the download
    // before any of the image goes out; its verdict is the download's.
    const bool entered = result.outcome != sensorlink::RequestOutcome::Done ||
                         result.verdict == sensorlink::ReplyVerdict::Accepted;
    progress.show(progressOf(burner));
    progress.finish();
    const std::size_t written = burner.bytesWritten();
    if (result.ok()) {
        out << "firmware: " << written << " bytes accepted by the bootloader\n";
        return kExitSuccess;
    }
    if (interrupts == 2) {
        err << "tavrix: second interrupt: the firmware download is abandoned after " << written << " of "
            << account.size() << " bytes, leaving " << kLeftInBootloader << "\n";
        return kExitInterrupted;
    }
    if (!entered) {
        err << "tavrix: the sensor did not enter its bootloader: writing field "
            << sensorlink::describeField(sensorlink::field::kEnterBootloader)
            << " failed: " << session.failureOf(result) << "; no image byte was sent\n";
        return kExitExchangeFailed;
    }
    err << "tavrix: firmware download failed after " << written << " of " << burner.imageSize()
        << " bytes: " << failureCause(session, device.getFirmwareBurnerMessages()->snapshot()) << "\n"
        << "tavrix: this leaves " << kLeftInBootloader << ": run the firmware download again\n";
    return kExitExchangeFailed;
}

}  // namespace tavrix

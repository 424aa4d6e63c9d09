#include "firmware_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "sensorlink/field_catalogue.h"
#include "progress_mailbox.h"
#include "sensorlink/download_watch.h"
#include "sensorlink/firmware_burner.h"

namespace tavrix {
namespace {

// The longest the tool waits for the download's next notification before
// it looks for an interrupt.
constexpr std::chrono::milliseconds kInterruptLook{100};
constexpr const char* kRetriesExceeded = "Retries exceeded";
// The sensor's line: 4800 baud, ten bits a byte.
constexpr double kLineBytesPerSecond = 480.0;
constexpr const char* kLeftInBootloader = "the sensor in its bootloader without firmware until a new download";

using Clock = std::chrono::steady_clock;

// What the download has done and about how long the rest takes: at the pace
// of the bytes accepted since it began, or before the first at the line's.
class DownloadAccount {
public:
    explicit DownloadAccount(std::size_t imageBytes) : size_(imageBytes) {}

    // Called with each notification of the burner: the download has begun
    // once the burner knows the image.
    void take(const sensorlink::FirmwareProgress& progress) {
        if (!begun_ && progress.imageSize != 0) {
            begun_ = true;
            start_ = Clock::now();
        }
        told_ = progress;
    }
    std::size_t written() const { return begun_ ? std::min(told_.bytesWritten, size_) : 0; }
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
    // The image size is known once the device has brought the sensor into
    // its bootloader (which takes it about two seconds) and the burner has
    // read the file.
    std::string line() const {
        if (!begun_) return "firmware: entering the bootloader";
        return progressLine("firmware", told_.bytesWritten, told_.imageSize,
                            byteProgressDetail(told_.bytesWritten, told_.imageSize));
    }
    std::size_t size() const { return size_; }

private:
    const std::size_t size_;
    bool begun_ = false;
    Clock::time_point start_;
    sensorlink::FirmwareProgress told_;
};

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
    DownloadAccount account(sensorlink::parseFirmwareText(image.text, tooLarge).size());
    // The worker tells the download's progress; the request runs on a thread
    // of its own, which tells its end, while this one draws and watches for
    // interrupts.
    ProgressMailbox<sensorlink::FirmwareProgress> told;
    sensorlink::FirmwareObserver observer;
    observer.progress = [&told](const sensorlink::FirmwareProgress& now) { told.tell(now); };
    const auto watch = std::make_shared<sensorlink::DownloadWatch>(std::move(observer));
    sensorlink::RequestResult result;
    std::thread download;
    try {
        download = std::thread([&] {
            result = session.downloadFirmware(image, watch);
            told.end();
        });
    } catch (const std::system_error&) {
        err << "tavrix: cannot start the firmware download's thread; nothing was sent\n";
        return kExitExchangeFailed;
    }
    int interrupts = 0;
    progress.show(account.line());
    for (;;) {
        const auto taken = told.take(kInterruptLook);
        if (taken.latest) account.take(*taken.latest);
        progress.show(account.line());
        if (taken.ended) break;
        if (interrupts < 2 && interrupted(std::chrono::milliseconds(0))) {
            progress.finish();
            if (++interrupts == 1)
                err << "tavrix: interrupted: the firmware download (" << account.progress()
                    << ") is finished first. A second Ctrl-C abandons it, leaving " << kLeftInBootloader << ".\n"
                    << std::flush;
            else
                // The watch belongs to the request: the cancel holds even
                // before the device has begun the download.
                watch->cancel();
        }
    }
    download.join();
    watch->detach();
    // A refused or unanswered enter-bootloader command ends the download
    // before any of the image goes out; its verdict is the download's.
    const bool entered = result.outcome != sensorlink::RequestOutcome::Done ||
                         result.verdict == sensorlink::ReplyVerdict::Accepted;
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

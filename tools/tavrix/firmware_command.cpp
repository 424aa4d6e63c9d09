#include "firmware_command.h"

#include <chrono>

#include "sensorlink/field_catalogue.h"

namespace tavrix {
namespace {

constexpr std::chrono::milliseconds kPollSlice{100};
constexpr const char* kRetriesExceeded = "Retries exceeded";

std::string progressOf(const FirmwareBurner& burner) {
    const std::size_t size = burner.imageSize();
    // The image size is known once the device has brought the sensor into
    // its bootloader (which takes it about two seconds) and the burner has
    // read the file.
    if (size == 0) return "firmware: entering the bootloader";
    const std::size_t written = burner.bytesWritten();
    return progressLine("firmware", written, size, byteProgressDetail(written, size));
}

// The burner's last message, and for a frame given up the reason of its last send.
std::string lastMessage(const std::vector<std::string>& messages) {
    if (messages.empty()) return "no message from the download";
    const std::string& last = messages.back();
    if (last == kRetriesExceeded && messages.size() > 1) return last + " (last send: " + messages[messages.size() - 2] + ")";
    return last;
}

}  // namespace

ExitCode runFirmware(SensorSession& session, const std::string& file, std::ostream& out, std::ostream& err,
                     ProgressBar& progress) {
    TavrixAnalogSerialDevice& device = session.device();
    const FirmwareBurner& burner = device.firmwareBurner();
    const sensorlink::RequestResult result =
        session.downloadFirmware(file, kPollSlice, [&] { progress.show(progressOf(burner)); });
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
    if (!entered) {
        err << "tavrix: the sensor did not enter its bootloader: writing field "
            << sensorlink::describeField(sensorlink::field::kEnterBootloader)
            << " failed: " << session.failureOf(result) << "; no image byte was sent\n";
        return kExitExchangeFailed;
    }
    err << "tavrix: firmware download failed after " << written << " of " << burner.imageSize()
        << " bytes: " << lastMessage(device.getFirmwareBurnerMessages()->snapshot()) << "\n";
    return kExitExchangeFailed;
}

}  // namespace tavrix

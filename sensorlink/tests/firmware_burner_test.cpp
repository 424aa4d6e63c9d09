/*
 * Tests that turn firmware text into an image and send it frame by frame, at three levels:
 * parseFirmwareText alone, the burner on an in-process line to a simulated sensor already in its
 * bootloader, and the device's field-program download, which first sends the enter-bootloader
 * command and then the frames. A frame is two bytes announcing a count, followed by that many
 * bytes, and each frame is written whole with a progress line before each send. A refused or
 * unanswered frame is sent again until the retries run out. A file that cannot be read, parsed or
 * cut into whole frames sends nothing. A DownloadWatch given to a download hears its progress and
 * messages, can cancel or detach, and records whether the bootloader accepted a first frame.
 */
#include "sensorlink/firmware_burner.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "device_fixture.h"
#include "sensorlink/wire_protocol.h"
#include "platform/testing/temp_dir.h"

using testsupport::TempDir;

using Bytes = std::vector<uint8_t>;

// Offsets count characters from 0, and white space only separates runs. In "00 01 DD\n00 03 AA
// BCC" the run BCC starts at offset 18 and has three digits, so the result is OddDigits at 18,
// keeping the six bytes before it. In "0102 012G" the odd run 012 is met before the G, so the
// result is OddDigits at 5, not NotHexadecimal.
TEST(FirmwareText, DigitsPairUpWithOrWithoutSpacesAndStopAtOtherCharactersAndOddRuns) {
    using Fault = sensorlink::FirmwareTextStop::Fault;
    // The offset expected when reading reached the end of the text with no fault.
    constexpr std::size_t kToTheEnd = std::string::npos;
    struct Case {
        const char* text;
        Bytes image;
        Fault fault;
        std::size_t offset;
    };
    const Case cases[] = {
        {"0A1B2C", {0x0A, 0x1B, 0x2C}, Fault::None, kToTheEnd},
        {"0a 1b\r\n2C", {0x0A, 0x1B, 0x2C}, Fault::None, kToTheEnd},
        {"01\t02\r\n\r\n03\n", {0x01, 0x02, 0x03}, Fault::None, kToTheEnd},
        {"01 02 ; 03", {0x01, 0x02}, Fault::NotHexadecimal, 6},
        {"0102G3", {0x01, 0x02}, Fault::NotHexadecimal, 4},
        {"no digits", {}, Fault::NotHexadecimal, 0},
        {"", {}, Fault::None, kToTheEnd},
        // A byte may stand alone as one digit; a longer run with an odd
        // number of digits has lost one: nothing of the run is kept, and
        // reading stops at its first digit.
        {"A B\n1 0A", {0x0A, 0x0B, 0x01, 0x0A}, Fault::None, kToTheEnd},
        {"ABC", {}, Fault::OddDigits, 0},
        {"00 03 AABBC", {0x00, 0x03}, Fault::OddDigits, 6},
        {"0001DD\n0003AABBC\n", {0x00, 0x01, 0xDD}, Fault::OddDigits, 7},
        {"00 01 DD\n00 03 AA BCC", {0x00, 0x01, 0xDD, 0x00, 0x03, 0xAA}, Fault::OddDigits, 18},
        {"0102 012G", {0x01, 0x02}, Fault::OddDigits, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start at values that no case expects, so each check proves that
        // parseFirmwareText wrote them.
        bool tooLarge = true;
        sensorlink::FirmwareTextStop stop{Fault::NotHexadecimal, 12345};
        EXPECT_EQ(sensorlink::parseFirmwareText(c.text, tooLarge, &stop), c.image);
        EXPECT_FALSE(tooLarge);
        EXPECT_EQ(stop.fault, c.fault);
        EXPECT_EQ(stop.offset, c.offset);
    }
}

// A burner on an in-process line to a sensor already in its bootloader.
class FirmwareBurnerTest : public ::testing::Test {
protected:
    // The model enters its bootloader before the line exists, so the entering commands never
    // appear among the line's writes that the tests compare.
    void SetUp() override {
        model = std::make_shared<simulator::SensorModel>();
        ASSERT_NO_FATAL_FAILURE(enterBootloader());
        line = std::make_unique<simulator::InProcessLine>(model);
        line->setTimeouts(sensorlink::timeoutsFor(50));  // short waits keep silent frames quick
        burner.setPort(line.get());
    }
    // Programming mode, the security release and the enter-bootloader
    // command, then a power cycle: a bootloader run of its own, its frames
    // numbered from 1.
    void enterBootloader() {
        // The third frame is the same byte sequence the field-program tests expect as the device's
        // enter-bootloader write.
        const Bytes enter[] = {{0x57, 0x40, 0x50, 0x52, 0x4F, 0x47, 0x0D},
                               {0x57, 0x41, 0x5A, 0x45, 0x57, 0x51, 0x0D},
                               {0x57, 0x50, 0x5A, 0x45, 0x57, 0x51, 0x0D}};
        model->setRts(true);
        model->setRts(false);
        for (const auto& frame : enter) model->receive(frame.data(), frame.size());
        model->setRts(true);
        model->setRts(false);
        // A fatal failure here returns only from this helper, which is why its callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(model->inBootloader());
        // Frame numbers in FaultSettings, such as nakFrames {2}, then count from the first frame
        // of the download.
        model->clearFramesReceived();
    }
    // Writes the text to firmware.hex in the temporary directory and returns the burner's result:
    // 1 when every frame was accepted or there was nothing to send, 0 otherwise.
    int download(const std::string& text) { return burner.download(dir.write("firmware.hex", text)); }
    std::vector<std::string> messages() { return burner.getMessages()->snapshot(); }

    TempDir dir;
    std::shared_ptr<simulator::SensorModel> model;
    std::unique_ptr<simulator::InProcessLine> line;
    FirmwareBurner burner;
};

// 00 03 AA BB CC is two announcing bytes plus three more, 5 bytes; 00 01 DD is 3 bytes, so the
// image is 8 bytes in 2 frames. Before the second send the progress reads 5 of 8, and 5/8 = 62.5%.
// No progress line follows the last send.
TEST_F(FirmwareBurnerTest, SendsEachFrameWholeAndReportsProgressBeforeEachSend) {
    EXPECT_EQ(download("00 03 AA BB CC 00 01 DD"), 1);
    EXPECT_EQ(line->controller().writes(), (std::vector<Bytes>{{0x00, 0x03, 0xAA, 0xBB, 0xCC}, {0x00, 0x01, 0xDD}}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"0 of 8 bytes written (0.0%)", "5 of 8 bytes written (62.5%)"}));
    EXPECT_EQ(burner.bytesWritten(), 8u);
    EXPECT_EQ(burner.frameCount(), 2u);
    EXPECT_EQ(burner.framesWritten(), 2u);
}

// The second frame is refused once. The burner reports the reply, repeats the progress line and
// sends the same frame again, but counts it only once.
TEST_F(FirmwareBurnerTest, ARejectedFrameIsSentAgain) {
    simulator::FaultSettings faults;
    faults.nakFrames = {2};
    model->setFaults(faults);
    EXPECT_EQ(download("0003AABBCC0001DD"), 1);
    EXPECT_EQ(line->controller().writes(),
              (std::vector<Bytes>{{0x00, 0x03, 0xAA, 0xBB, 0xCC}, {0x00, 0x01, 0xDD}, {0x00, 0x01, 0xDD}}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"0 of 8 bytes written (0.0%)", "5 of 8 bytes written (62.5%)",
                                                    "Invalid write frame response of $15",
                                                    "5 of 8 bytes written (62.5%)"}));
    EXPECT_EQ(burner.framesWritten(), 2u) << "a frame sent again counts once";
}

// With failFramesOnce false, the first frame is never answered: one send and three more make four
// writes, each between a progress line and a no-response line, and then Retries exceeded.
// frameCount is still 2 because the whole image was cut into frames before any send.
TEST_F(FirmwareBurnerTest, FourUnansweredSendsExceedTheRetries) {
    simulator::FaultSettings faults;
    faults.silentFrames = {1};
    faults.failFramesOnce = false;
    model->setFaults(faults);
    EXPECT_EQ(download("00 01 DD 00 01 EE"), 0);
    EXPECT_EQ(line->controller().writes().size(), 4u);
    const auto m = messages();
    ASSERT_EQ(m.size(), 9u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m[2 * i], "0 of 6 bytes written (0.0%)");
        EXPECT_EQ(m[2 * i + 1], "No write frame response received");
    }
    EXPECT_EQ(m[8], "Retries exceeded");
    EXPECT_EQ(burner.frameCount(), 2u);
    EXPECT_EQ(burner.framesWritten(), 0u);
}

// Each case starts from a fresh bootloader run and sets the port again. A refused second frame
// fails the download, but firstFrameAccepted stays true because the first frame had been accepted.
TEST_F(FirmwareBurnerTest, TheWatchIsToldOnlyOnceTheBootloaderHasAcceptedAFrame) {
    const struct {
        const char* name;
        std::set<int> nakFrames;  // refused at every send
        int result;
        bool firstFrameAccepted;
    } cases[] = {
        {"every frame accepted", {}, 1, true},
        {"the first frame refused", {1}, 0, false},
        {"the second frame refused", {2}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator::FaultSettings faults;
        faults.nakFrames = c.nakFrames;
        faults.failFramesOnce = false;
        model->setFaults(faults);
        ASSERT_NO_FATAL_FAILURE(enterBootloader());
        burner.setPort(line.get());
        sensorlink::DownloadWatch watch;
        EXPECT_EQ(burner.download(dir.write("firmware.hex", "00 03 AA BB CC 00 01 DD"), &watch), c.result);
        EXPECT_EQ(watch.firstFrameAccepted.load(), c.firstFrameAccepted);
    }
}

// A file refused before its first frame tells the watch nothing.
TEST_F(FirmwareBurnerTest, ARefusedFileTellsTheWatchNothing) {
    sensorlink::DownloadWatch watch;
    // 00 05 announces five bytes but only AA BB follow, so the image is refused before any send.
    EXPECT_EQ(burner.download(dir.write("firmware.hex", "00 05 AA BB"), &watch), 0);
    EXPECT_FALSE(watch.firstFrameAccepted.load());
}

// No case writes anything; the check after the loop covers all of them. Columns count from 1, so
// the '#' after "00 01 EE " is column 10, and the odd run EEF starts at column 7. In 00 01 AA 07
// the second frame has only one byte where two announcing bytes are needed. Text holding only
// white space gives an empty image, with result 1 and no message. The last case is one byte over
// kMaxFirmwareImage.
TEST_F(FirmwareBurnerTest, FilesThatCannotBeSentWholeSendNothing) {
    struct Case {
        std::string text;
        int result;
        const char* messageStart;  // null: no message at all
    };
    const Case cases[] = {
        {" \r\n", 1, nullptr},
        {"; no hexadecimal digit here", 0, "Firmware file damaged: line 1, column 1 (';') is neither"},
        {"00 01 DD\n00 01 EE # the last frame\n", 0, "Firmware file damaged: line 2, column 10 ('#') is neither"},
        {"00 01 DD\n00 02 EEF\n", 0,
         "Firmware file damaged: line 2, column 7: an odd number of hexadecimal digits (a digit is missing); nothing "
         "was sent"},
        {"00 05 AA BB", 0, "Firmware file damaged"},
        {"00 01 AA 07", 0, "Firmware file damaged"},
        {std::string(2 * sensorlink::kMaxFirmwareImage + 2, '0'), 0, "Firmware file too large"},
    };
    for (const auto& c : cases) {
        burner.setPort(line.get());
        EXPECT_EQ(download(c.text), c.result) << c.text.substr(0, 20);
        // Each case expects one line or none, so the log holds only this download's lines.
        const auto m = messages();
        if (c.messageStart) {
            ASSERT_EQ(m.size(), 1u);
            // rfind from position 0 can only match at the start, which makes this a starts-with
            // check.
            EXPECT_EQ(m[0].rfind(c.messageStart, 0), 0u) << m[0];
        } else {
            EXPECT_TRUE(m.empty());
        }
    }
    EXPECT_TRUE(line->controller().writes().empty());
}

// Every case first reports that it is unable to open the file; the two over-long inputs add the
// too-large line. The large file's frames are valid, so its size alone refuses it. /dev/zero never
// ends, so only the bound stops the read.
TEST_F(FirmwareBurnerTest, AFileThatCannotBeReadWholeIsReportedAndSendsNothing) {
    const std::string tooLarge = "The file is larger than any firmware text (more than " +
                                 std::to_string(sensorlink::kMaxFirmwareTextBytes) + " bytes); nothing was sent";
    // Valid frames, then white space past the bound.
    const std::string large =
        dir.write("large.hex", "00 01 DD" + std::string(sensorlink::kMaxFirmwareTextBytes, ' '));
    struct Case {
        std::string path;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"/nonexistent/firmware.hex", {"Unable to open firmware file '/nonexistent/firmware.hex'"}},
        {dir.file(""), {"Unable to open firmware file '" + dir.file("") + "'"}},
        {large, {"Unable to open firmware file '" + large + "'", tooLarge}},
        {"/dev/zero", {"Unable to open firmware file '/dev/zero'", tooLarge}},
    };
    for (const auto& c : cases) {
        burner.setPort(line.get());
        EXPECT_EQ(burner.download(c.path), 0) << c.path;
        EXPECT_EQ(messages(), c.messages);
    }
    EXPECT_TRUE(line->controller().writes().empty());
}

using DeviceDownload = DeviceFixture;

// The image is three 6-byte frames of 00 04 followed by four bytes, 18 bytes in all, written as
// two upper-case digits and a space per byte. The wire holds four writes: the enter-bootloader
// command, then the frames after one power cycle. The last progress line, before the third frame,
// reads 12 of 18 (66.7%).
TEST_F(DeviceDownload, FieldProgramEntersTheBootloaderThenSendsTheImage) {
    open();
    bringOnlineAndRelease();
    TavrixAnalogSerialDevice::inQTX__ = 0;
    TempDir dir;
    std::string text;
    Bytes image;
    for (int frame = 0; frame < 3; ++frame) {
        const Bytes f{0x00, 0x04, uint8_t(frame), 0x0D, 0x11, 0x15};
        image.insert(image.end(), f.begin(), f.end());
    }
    for (uint8_t b : image) {
        // Two digits, a space and the terminating null fill the four chars.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    const std::string file = dir.write("image.hex", text);
    const int cyclesBefore = model->powerCycles();
    EXPECT_EQ(run([&] { return device.postDownloadFirmware(file); }), 1);
    EXPECT_EQ(model->receivedImage(), image);
    EXPECT_EQ(model->powerCycles() - cyclesBefore, 1);
    const auto writes = wire.writes();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], (Bytes{0x57, 0x50, 0x5A, 0x45, 0x57, 0x51, 0x0D}));
    EXPECT_EQ(writes[1], (Bytes(image.begin(), image.begin() + 6)));
    EXPECT_EQ(wire.timeouts().readTotalConstant, 250u);
    EXPECT_EQ(device.getFirmwareBurnerMessages()->snapshot().back(), "12 of 18 bytes written (66.7%)");
}

// Each bad file is refused before anything is written: no enter-bootloader command, no power
// cycle, and one message naming the path and the reason. Unlike the burner alone, the device
// refuses an image with no byte. In the cut frame, 00 05 at offset 4 announces five bytes after
// its header, but only CC remains.
TEST_F(DeviceDownload, AnImageTheBootloaderCannotTakeIsRefusedBeforeTheSensorEntersIt) {
    open();
    bringOnlineAndRelease();
    TavrixAnalogSerialDevice::inQTX__ = 0;
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"a frame cut short", dir.write("cut.hex", "00 02 AA BB 00 05 CC"),
         "the frame at offset 4 announces 5 bytes, but the image ends 1 bytes later"},
        {"no byte", dir.write("empty.hex", " \r\n"), "it holds no hexadecimal byte value"},
        {"a stray character after the frames", dir.write("stray.hex", "00 01 DD ;"),
         "line 1, column 10 (';') is neither a hexadecimal digit nor white space"},
        {"missing", dir.file("missing.hex"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wire.clearWrites();
        const int cyclesBefore = model->powerCycles();
        EXPECT_EQ(run([&] { return device.postDownloadFirmware(c.path); }), 0);
        EXPECT_TRUE(wire.writes().empty()) << "no enter-bootloader command, no frame";
        EXPECT_EQ(model->powerCycles(), cyclesBefore);
        const auto messages = device.getFirmwareBurnerMessages()->snapshot();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Firmware file '" + c.path + "' refused: ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("the sensor was not sent into its bootloader"), std::string::npos);
    }
}

// When the model refuses or ignores the set of field $50, the device stops after that one write:
// no power cycle, no image byte, the verdict kept in lastVerdict and repeated in a single message.
// The burner then reports an image size of 0.
TEST_F(DeviceDownload, ASensorThatDoesNotTakeTheEnterBootloaderCommandGetsNoImageByte) {
    open();
    bringOnlineAndRelease();
    TavrixAnalogSerialDevice::inQTX__ = 0;
    TempDir dir;
    const std::string file = dir.write("image.hex", "00 03 AA BB CC 00 01 DD");
    simulator::FaultSettings silent;
    silent.silentFields = {0x50};
    const struct {
        const char* name;
        simulator::FaultSettings faults;
        sensorlink::ReplyVerdict verdict;
        const char* message;
    } cases[] = {
        {"refused", refusing(0x50), sensorlink::ReplyVerdict::Refused,
         "The sensor did not enter its bootloader (Set of field $50: refused); no image byte was sent"},
        {"unanswered", silent, sensorlink::ReplyVerdict::NoResponse,
         "The sensor did not enter its bootloader (Set of field $50: no response); no image byte was sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setFaults(c.faults);
        wire.clearWrites();
        const int cyclesBefore = model->powerCycles();
        EXPECT_EQ(run([&] { return device.postDownloadFirmware(file); }), 0);
        EXPECT_EQ(wire.writes(), (std::vector<Bytes>{{0x57, 0x50, 0x5A, 0x45, 0x57, 0x51, 0x0D}}))
            << "the enter-bootloader command and nothing after it";
        EXPECT_EQ(model->powerCycles(), cyclesBefore);
        EXPECT_FALSE(model->inBootloader());
        EXPECT_TRUE(model->receivedImage().empty());
        EXPECT_EQ(device.lastVerdict(), c.verdict);
        EXPECT_EQ(device.getFirmwareBurnerMessages()->snapshot(), std::vector<std::string>{c.message});
        EXPECT_EQ(device.firmwareBurner().imageSize(), 0u);
    }
}

// The watch travels inside the download request and is read after the BlockingRequester returns.
TEST_F(DeviceDownload, TheAskersWatchHearsOfTheFirstFrameThroughTheRequestRunner) {
    open();
    bringOnlineAndRelease();
    TavrixAnalogSerialDevice::inQTX__ = 0;
    TempDir dir;
    const std::string file = dir.write("image.hex", "00 03 AA BB CC 00 01 DD");
    // In this order: after the whole download the sensor is in its bootloader.
    const struct {
        const char* name;
        simulator::FaultSettings faults;
        bool ok;
        bool firstFrameAccepted;
    } cases[] = {
        {"the enter-bootloader command refused", refusing(0x50), false, false},
        {"a whole download", {}, true, true},
    };
    sensorlink::BlockingRequester requester(device.requestRunner());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setFaults(c.faults);
        const auto watch = std::make_shared<sensorlink::DownloadWatch>();
        EXPECT_EQ(requester.run(sensorlink::DeviceRequest::downloadFirmware(file, watch)).ok(), c.ok);
        EXPECT_EQ(watch->firstFrameAccepted.load(), c.firstFrameAccepted);
    }
}

namespace {
// What a download's observer heard on the worker thread; read by the test
// once the download's request has ended.
struct HeardDownload {
    // Guards both vectors, which the observer fills on the worker thread.
    std::mutex mutex;
    std::vector<sensorlink::FirmwareProgress> progress;
    std::vector<std::string> messages;

    // The callbacks keep a pointer to this object, so it must outlive every download the watch is
    // given to; the fixture holds it for the whole test.
    std::shared_ptr<sensorlink::DownloadWatch> watch() {
        sensorlink::FirmwareObserver observer;
        observer.progress = [this](const sensorlink::FirmwareProgress& p) {
            std::lock_guard lock(mutex);
            progress.push_back(p);
        };
        observer.message = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            messages.push_back(line);
        };
        return std::make_shared<sensorlink::DownloadWatch>(std::move(observer));
    }
};

// The field program's download through the request runner, with a watch
// that hears it, on a sensor online and released.
class WatchedDownload : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        open();
        bringOnlineAndRelease();
        TavrixAnalogSerialDevice::inQTX__ = 0;
    }
    // Downloads the image of `text` with `watch`; whether it succeeded.
    bool download(const std::string& text, std::shared_ptr<sensorlink::DownloadWatch> watch) {
        // run blocks until the request has ended, so afterwards the test can read what the watch
        // heard.
        sensorlink::BlockingRequester requester(device.requestRunner());
        return requester.run(sensorlink::DeviceRequest::downloadFirmware(dir.write("image.hex", text), std::move(watch)))
            .ok();
    }
    TempDir dir;
    HeardDownload heard;
};
}  // namespace

// Progress comes before each frame and once after the last, giving four reports: 0/0, 1/6, 2/9
// (6+3), 3/14. Message lines come only before frames, three in all, and match the burner's log.
TEST_F(WatchedDownload, TheWatchHearsTheImageEveryFrameAndEveryMessageInOrder) {
    // Three frames of 6, 3 and 5 bytes.
    ASSERT_TRUE(download("00 04 AA BB CC DD 00 01 EE 00 03 01 02 03", heard.watch()));
    std::lock_guard lock(heard.mutex);
    const std::vector<std::pair<std::size_t, std::size_t>> framesAndBytes = {{0, 0}, {1, 6}, {2, 9}, {3, 14}};
    ASSERT_EQ(heard.progress.size(), framesAndBytes.size());
    for (std::size_t i = 0; i < framesAndBytes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard.progress[i].framesWritten, framesAndBytes[i].first);
        EXPECT_EQ(heard.progress[i].bytesWritten, framesAndBytes[i].second);
        EXPECT_EQ(heard.progress[i].frameCount, 3u);
        EXPECT_EQ(heard.progress[i].imageSize, 14u);
    }
    EXPECT_EQ(heard.messages, device.getFirmwareBurnerMessages()->snapshot());
    EXPECT_EQ(heard.messages.size(), 3u) << "one line before each frame";
}

// A refused enter-bootloader command sends no frame, so no progress is heard, only the single
// explaining message.
TEST_F(WatchedDownload, TheWatchHearsWhyTheSensorDidNotEnterItsBootloader) {
    model->setFaults(refusing(0x50));
    EXPECT_FALSE(download("00 01 DD", heard.watch()));
    std::lock_guard lock(heard.mutex);
    EXPECT_TRUE(heard.progress.empty());
    EXPECT_EQ(heard.messages,
              std::vector<std::string>{
                  "The sensor did not enter its bootloader (Set of field $50: refused); no image byte was sent"});
}

// The burner's own cancel is cleared when a download starts; the watch's
// belongs to the request and holds however early it came.
TEST_F(WatchedDownload, ACancelGivenBeforeTheWorkerTookTheDownloadSendsNoFrame) {
    const auto watch = heard.watch();
    watch->cancel();
    EXPECT_FALSE(download("00 03 AA BB CC 00 01 DD", watch));
    EXPECT_TRUE(model->receivedImage().empty());
    EXPECT_FALSE(watch->firstFrameAccepted.load());
    // The abandoned line gives the bytes sent so far, here 0 of 8.
    EXPECT_EQ(device.getFirmwareBurnerMessages()->snapshot().back(), "Download abandoned after 0 of 8 bytes");
}

// After detach the download still runs, succeeds and sets firstFrameAccepted, but neither callback
// is called.
TEST_F(WatchedDownload, ADetachedWatchHearsNothingMore) {
    const auto watch = heard.watch();
    watch->detach();
    EXPECT_TRUE(download("00 01 DD", watch));
    EXPECT_TRUE(watch->firstFrameAccepted.load());
    std::lock_guard lock(heard.mutex);
    EXPECT_TRUE(heard.progress.empty());
    EXPECT_TRUE(heard.messages.empty());
}

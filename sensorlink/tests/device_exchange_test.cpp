// Exchanges through the device: exact bytes on the wire, reply judgements,
// timeouts and the communications log.
#include <gtest/gtest.h>

#include "device_fixture.h"

using Bytes = std::vector<uint8_t>;
using sensorlink::ReplyVerdict;

// Every test starts online and released, with the wire's record of writes cleared, so each test
// sees only its own frames.
class DeviceExchange : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        open();
        bringOnlineAndRelease();
    }
};

// A Get goes out as 0x52, the field and the 0x0D terminator, and the reply's value lands in the
// device's field table.
TEST_F(DeviceExchange, GetPutsTheValueIntoTheFieldTable) {
    model->setField(0x1A, 0x0D06150D);
    ASSERT_EQ(read(0x1A), 1);
    EXPECT_EQ(device.getDataElement(0x1A), 0x0D06150D);
    EXPECT_EQ(wire.writes(), (std::vector<Bytes>{{0x52, 0x1A, 0x0D}}));
}

// A Set sends 0x57, the field, the four value bytes most significant first, and 0x0D. So -1 goes
// out as FF FF FF FF, and -123456 as FF FE 1D C0.
TEST_F(DeviceExchange, SetSendsTheTableValueByteForByte) {
    const int32_t values[] = {0x0D06150D, -1, -123456, 0x06150D06, 0};
    for (int32_t v : values) {
        wire.clearWrites();
        ASSERT_EQ(write(0x1E, v), 1) << v;
        const auto u = static_cast<uint32_t>(v);
        EXPECT_EQ(wire.writes(), (std::vector<Bytes>{{0x57, 0x1E, uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8),
                                                      uint8_t(u), 0x0D}}));
        EXPECT_EQ(model->field(0x1E), v);
    }
}

// Each fault kind fails both a read and a write with result 0. A refused reply gives Refused,
// malformed and short replies both give Invalid, and silence gives NoResponse.
TEST_F(DeviceExchange, FaultyRepliesFailWithTheirVerdict) {
    struct Case {
        simulator::FaultSettings faults;
        ReplyVerdict verdict;
    };
    std::vector<Case> cases(4);
    cases[0].faults.refusedFields = {0x1A};
    cases[0].verdict = ReplyVerdict::Refused;
    cases[1].faults.malformedFields = {0x1A};
    cases[1].verdict = ReplyVerdict::Invalid;
    cases[2].faults.shortFields = {0x1A};
    cases[2].verdict = ReplyVerdict::Invalid;
    cases[3].faults.silentFields = {0x1A};
    cases[3].verdict = ReplyVerdict::NoResponse;
    for (const auto& c : cases) {
        model->setFaults(c.faults);
        // Seeding the table first shows that the failed read leaves the old 4321 in place.
        device.putDataElement(0x1A, 4321);
        EXPECT_EQ(read(0x1A), 0);
        EXPECT_EQ(device.lastVerdict(), c.verdict);
        EXPECT_EQ(device.getDataElement(0x1A), 4321) << "a failed read must not change the table";
        EXPECT_EQ(write(0x1A, 5), 0);
        EXPECT_EQ(device.lastVerdict(), c.verdict);
    }
}

TEST_F(DeviceExchange, ASilentSensorFailsEachRequestWithNoResponse) {
    // Each request fails on its own reply time; the reply it may still owe
    // is waited for by the next request, not by this one (bench/link_figures
    // measures how long a failure takes).
    model->setFaults(silentSensor());
    EXPECT_EQ(read(0x1A), 0);
    EXPECT_EQ(device.lastVerdict(), ReplyVerdict::NoResponse);
    EXPECT_EQ(write(0x44, 0), 0);
    EXPECT_EQ(device.lastVerdict(), ReplyVerdict::NoResponse);
    EXPECT_EQ(wire.timeouts().readTotalConstant, 250u) << "the save restores the default reply time";
}

// The reply to 0x1A comes after 400 ms, past the 250 ms reply time, so that read fails. The
// following read of 0x19 must get 778899, not the late 0x1A reply still on the line.
TEST_F(DeviceExchange, ALateReplyIsTakenOffTheLineBeforeTheNextRequest) {
    simulator::FaultSettings late;
    late.replyDelayMs = 400;
    late.delayedFields = {0x1A};
    model->setFaults(late);
    EXPECT_EQ(read(0x1A), 0);
    EXPECT_EQ(device.lastVerdict(), ReplyVerdict::NoResponse);
    model->setField(0x19, 778899);
    ASSERT_EQ(read(0x19), 1);
    EXPECT_EQ(device.getDataElement(0x19), 778899);
}

// With inQTX__ at the fixture's 1, the log shows field and data bytes as they are. At 0, each is
// shown bitwise inverted while the Get, OK and TERM marks stay. So 0x49 appears as B6, and 12345
// (0x00003039) as FF FF CF C6.
TEST_F(DeviceExchange, LogShowsEveryBufferPlainInTheHostAndInvertedInTheFieldProgram) {
    model->setField(0x49, 12345);
    device.getCommunicationsLog()->clear();
    ASSERT_EQ(read(0x49), 1);
    TavrixAnalogSerialDevice::inQTX__ = 0;
    ASSERT_EQ(read(0x49), 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"TX: [Get][49][TERM]", "RX: [OK][00][00][30][39][TERM]",
                                                    "TX: [Get][B6][TERM]", "RX: [OK][FF][FF][CF][C6][TERM]"}));
}

// The model's position 250000 reads back as 250.0, so positions are scaled by 1/1000. The position
// 10160000 is rejected and shows 0. After inQTX__ is set to 0, waitForDataRead fills both magnets,
// and StopDataStream zeroes them again. An unknown command name still returns 1.
TEST_F(DeviceExchange, MagnetReadingsAreAveragedAndStreamed) {
    model->setMagnetPosition(1, 250000);
    EXPECT_EQ(device.executePDC("ReadMagnetPositionNow", nullptr), 1);
    EXPECT_DOUBLE_EQ(device.getData(0), 250.0);
    // Implausible positions never count.
    model->setMagnetPosition(1, 10160000);
    device.executePDC("ReadMagnetPositionNow", nullptr);
    EXPECT_DOUBLE_EQ(device.getData(0), 0.0);

    model->setMagnetPosition(1, 100500);
    model->setMagnetPosition(2, 900000);
    TavrixAnalogSerialDevice::inQTX__ = 0;
    device.waitForDataRead();
    EXPECT_DOUBLE_EQ(device.magnetPosition(1), 100.5);
    EXPECT_DOUBLE_EQ(device.magnetPosition(2), 900.0);
    device.executePDC("StopDataStream", nullptr);
    EXPECT_DOUBLE_EQ(device.getData(0), 0.0);
    EXPECT_DOUBLE_EQ(device.magnetPosition(2), 0.0);
    EXPECT_EQ(device.executePDC("NoSuchCommand", nullptr), 1);

    // Refusing field 0x49 alone is enough to zero magnet 1's position.
    model->setFaults(refusing(0x49));
    device.waitForDataRead();
    EXPECT_DOUBLE_EQ(device.magnetPosition(1), 0.0) << "a failed read leaves no stale position";
}

// readConfig registers three predefined commands. The one looked up shows its name with the words
// spaced.
TEST_F(DeviceExchange, PredefinedCommandsAreRegisteredByReadConfig) {
    IniStorage storage;
    device.readConfig(&storage);
    const PredefinedCommand* pdc = device.getPDC("ReadMagnetPositionNow");
    ASSERT_NE(pdc, nullptr);
    EXPECT_EQ(pdc->displayName(), "Read Magnet Position Now");
    EXPECT_EQ(device.getPDCs().size(), 3u);
}

TEST_F(DeviceExchange, CommandFieldsGetTheReplyTimeOfTheCatalogue) {
    struct Case {
        uint8_t field;
        int32_t value;
        long result;
    };
    // The EEPROM commands may take 2000 ms; an ordinary field only 250 ms.
    // The ordinary field comes last, so that its late reply meets no later request.
    const Case cases[] = {{0x42, 0x5A455751, 1}, {0x43, 0, 1}, {0x44, 0, 1}, {0x1E, 5, 0}};
    // With each reply 1000 ms late, the three EEPROM commands still succeed within their 2000 ms,
    // while 0x1E fails past its 250 ms. After each write the line's reply time is back at 250 ms.
    for (const auto& c : cases) {
        simulator::FaultSettings slow;
        slow.replyDelayMs = 1000;
        slow.delayedFields = {c.field};
        model->setFaults(slow);
        EXPECT_EQ(write(c.field, c.value), c.result) << int(c.field);
        EXPECT_EQ(wire.timeouts().readTotalConstant, 250u) << "the default reply time is back after " << int(c.field);
    }
}

TEST_F(DeviceExchange, ALateAcknowledgementOfBringingOnlineIsNotTakenForTheNextAnswer) {
    // Each programming-mode request is acknowledged after its 100 ms, so the
    // sequence goes on and the last acknowledgement is still to come when it
    // has succeeded.
    simulator::FaultSettings late;
    late.replyDelayMs = 150;
    late.refusedFields = {0x41};
    model->setFaults(late);
    ASSERT_EQ(run([&] { return device.postBringOnline(1); }), 1);
    // The model refuses 0x41, so the verdict must be Refused even though the last bring-online
    // acknowledgement is still on its way.
    EXPECT_EQ(write(0x41, 0x5A455751), 0);
    EXPECT_EQ(device.lastVerdict(), ReplyVerdict::Refused);
}

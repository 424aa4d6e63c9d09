// The host's variables, "_TestStatus" and the "_Time" channel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "testkit/variable_manager.h"

namespace {

using namespace std::chrono_literals;

class VariableManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager->reset(); }
    // TearDown also removes the injected clock, so later tests read the real one.
    void TearDown() override {
        manager->timeChannel()->setClock(nullptr);
        manager->reset();
    }
    VariableManager* manager = VariableManager::instance();
};

TEST_F(VariableManagerTest, TextAndNumberVariablesKeepWhatWasSetAsTheSegmentsSetIt) {
    Variable* serial = manager->addTextVariable("SerialNumber", "00001234", "Serial number");
    Variable* cycle = manager->addNumberVariable("CycleTime", 2000);
    ASSERT_NE(serial, nullptr);
    ASSERT_NE(cycle, nullptr);
    // A second add under a name already taken returns null and leaves the first variable in place.
    EXPECT_EQ(manager->addNumberVariable("CycleTime", 1), nullptr);  // a name is taken once

    EXPECT_EQ(manager->getVariable("SerialNumber"), serial);
    // Variable lookup is case-sensitive.
    EXPECT_EQ(manager->getVariable("serialnumber"), nullptr);
    EXPECT_EQ(serial->getUnit()->getUnitClass(), kUnitClassText);
    EXPECT_NE(cycle->getUnit()->getUnitClass(), kUnitClassText);
    EXPECT_EQ(serial->getDisplayName(), "Serial number");
    EXPECT_EQ(cycle->getDisplayName(), "CycleTime");  // no display name: the internal one

    // A text keeps its leading zeros; its value reads as a number too.
    EXPECT_EQ(serial->getStringValue(-1), "00001234");
    // The text "00001234" reads as the number 1234, while its string keeps the zeros.
    EXPECT_EQ(serial->getValue(-1), 1234.0);
    serial->setValue(std::string("12.3456"), -1, 1);
    EXPECT_EQ(serial->getStringValue(-1), "12.3456");

    cycle->setValue(2.83, -1, 1, 0);
    EXPECT_EQ(cycle->getValue(-1), 2.83);
    EXPECT_EQ(cycle->getStringValue(-1), "2.83");

    // _TestStatus exists without being added and starts at 0.
    Variable* status = manager->getVariable("_TestStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getValue(-1), 0.0);
    status->setValue(30.0, -1, 1, 0);
    EXPECT_EQ(manager->getVariable("_TestStatus")->getValue(-1), 30.0);
    EXPECT_EQ(manager->getChannel("_TestStatus"), nullptr);  // a variable, not a channel

    // reset removes added variables but keeps _TestStatus, set back to 0.
    manager->reset();
    EXPECT_EQ(manager->getVariable("SerialNumber"), nullptr);
    EXPECT_EQ(manager->getVariable("_TestStatus")->getValue(-1), 0.0);
}

TEST_F(VariableManagerTest, TheTimeChannelCountsSecondsOfItsClockSinceTheRunStarted) {
    // The clock begins 1000 s past its epoch, but the channel counts from startRun. Readings are
    // therefore 0, then 3, then 3.5, whatever the starting offset.
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    manager->timeChannel()->setClock([&] { return now; });
    Channel* time = manager->getChannel("_Time");
    ASSERT_EQ(time, manager->timeChannel());

    manager->getVariable("_TestStatus")->setValue(30.0);
    // startRun also sets _TestStatus from 30 back to 0.
    manager->startRun();
    EXPECT_EQ(time->getValue(-1), 0.0);
    EXPECT_EQ(manager->getVariable("_TestStatus")->getValue(-1), 0.0);
    now += 3s;
    EXPECT_EQ(time->getValue(-1), 3.0);
    now += 500ms;
    EXPECT_EQ(time->getValue(-1), 3.5);
    time->setValue(0.0);  // nobody sets the time
    // The setValue is ignored: the value still comes from the clock.
    EXPECT_EQ(time->getValue(-1), 3.5);

    // A new startRun counts from 0 again.
    manager->startRun();
    EXPECT_EQ(time->getValue(-1), 0.0);
}

// With no clock injected, the steady clock is used, and two readings in a row never decrease.
TEST_F(VariableManagerTest, TheRealClockNeverRunsBackwards) {
    manager->startRun();
    const double first = manager->getChannel("_Time")->getValue(-1);
    const double second = manager->getChannel("_Time")->getValue(-1);
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
}

TEST_F(VariableManagerTest, AValueSetOnAWorkerThreadIsReadWholeOnTheHostThread) {
    Variable* reading = manager->addTextVariable("Reading", "");
    std::thread worker([&] {
        // The worker alternates two 8-character texts. Each host read must be empty (before the
        // first write) or one of them whole, never a mix of both.
        for (int i = 0; i < 500; ++i) reading->setValue(std::string(i % 2 ? "12345678" : "87654321"), -1, 1);
    });
    for (int i = 0; i < 500; ++i) {
        const std::string text = reading->getStringValue(-1);
        EXPECT_TRUE(text.empty() || text == "12345678" || text == "87654321") << text;
    }
    worker.join();
    // The last write is at i = 499, which is odd, so "12345678" remains.
    EXPECT_EQ(reading->getStringValue(-1), "12345678");
}

}  // namespace

/*
 * Gives each test a TavrixAnalogSerialDevice on simulated port 9, backed by a SensorModel. Tests
 * set faults through model and inspect sent bytes and timeouts through wire. Results of posted
 * requests pass through the callback into a mutex-guarded queue and an event. run() posts, waits,
 * then pops the oldest result. Set lineTiming in a derived constructor, because SetUp reads it
 * when it registers the port.
 */
#pragma once
// A device on an in-process simulated sensor, with a callback that collects
// the results of posted requests.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/event.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"

inline simulator::FaultSettings silentSensor() {
    simulator::FaultSettings f;
    f.silent = true;
    return f;
}

inline simulator::FaultSettings refusing(uint8_t field) {
    simulator::FaultSettings f;
    f.refusedFields = {field};
    return f;
}

class DeviceFixture : public ::testing::Test {
protected:
    static constexpr unsigned kCom = 9;

    void SetUp() override {
        // inQTX__ is static, so SetUp and TearDown both put it back to 1 to keep one test's
        // setting out of the next.
        TavrixAnalogSerialDevice::inQTX__ = 1;
        model = std::make_shared<simulator::SensorModel>();
        wire = simulator::registerSimulatedPort(kCom, model, lineTiming);
        // The result is queued under the lock and the event is set afterwards, so a waiter that
        // wakes finds it in the queue.
        callback = Callback([this](long result) {
            {
                std::lock_guard lock(mutex);
                results.push_back(result);
            }
            resultArrived.set();
        });
        device.init("");
        device.uponDataArrival(&callback);
    }

    void TearDown() override {
        device.closePort();
        platform::unregisterInProcessPort(kCom);
        TavrixAnalogSerialDevice::inQTX__ = 1;
    }

    void open() { ASSERT_EQ(device.openPort("COM9", 4800, 0), 1); }

    // Posts until accepted (every 50 ms, as callers do) and waits for the result.
    long run(const std::function<int()>& post) {
        while (!post()) platform::Event(false).wait(50);
        // Waits up to 30 s. An empty queue yields -1, so a missing result fails the caller's
        // comparison instead of popping an empty deque.
        EXPECT_TRUE(resultArrived.wait(30000)) << "no callback";
        std::lock_guard lock(mutex);
        if (results.empty()) return -1;
        const long r = results.front();
        results.pop_front();
        return r;
    }
    long read(uint8_t field) { return run([&] { return device.postRead(field); }); }
    long write(uint8_t field, int32_t value) {
        // postWrite sends the table's value, so the value is stored first.
        device.putDataElement(field, value);
        return run([&] { return device.postWrite(field); });
    }
    // Programming mode and the security release, as every session begins.
    void bringOnlineAndRelease() {
        ASSERT_EQ(run([&] { return device.postBringOnline(-1); }), 1);
        ASSERT_EQ(write(0x41, 0x5A455751), 1);
        // Clearing here leaves only the test's own frames in wire.writes().
        wire.clearWrites();
    }
    template <class F>
    static double millisecondsOf(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<std::string> logLines() { return device.getCommunicationsLog()->snapshot(); }

    bool lineTiming = false;  // every byte takes its 4800-baud time (set before SetUp)
    std::shared_ptr<simulator::SensorModel> model;
    simulator::InProcessLine::Controller wire;
    TavrixAnalogSerialDevice device;
    Callback callback;
    std::mutex mutex;
    std::deque<long> results;
    platform::Event resultArrived{false};
};

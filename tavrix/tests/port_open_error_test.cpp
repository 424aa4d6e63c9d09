/*
 * Checks how a failed port open is explained. The error code is parsed from the end of the
 * device's message. The failure text is built from the port name, the optional device path and
 * that message: it names the reason with strerror, keeps the raw message, and adds advice for
 * permission and busy errors. ENOTTY is reported as not a serial port instead, and the device path
 * is named only when it is known and differs from the port.
 */
#include "port_open_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using tavrix::errorCodeOfOpenMessage;
using tavrix::portOpenFailureText;

namespace {
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}  // namespace

TEST(PortOpenError, TheErrorCodeIsTakenFromTheEndOfTheDeviceMessage) {
    EXPECT_EQ(errorCodeOfOpenMessage("Unable to open COM3 for TavrixAnalogSerialDevice. Error = 13"), 13);
    EXPECT_EQ(errorCodeOfOpenMessage("Unable to set com state for port COM3 for TavrixAnalogSerialDevice. Error = 25"), 25);
    // Only the last 'Error = ' counts: the file name holds another one, yet 2 is returned. A
    // message with no number after it gives 0.
    EXPECT_EQ(errorCodeOfOpenMessage("Unable to open TavrixAnalogSerialDevice demo file 'Error = 5.txt'. Error = 2"), 2);
    EXPECT_EQ(errorCodeOfOpenMessage("something else"), 0);
    EXPECT_EQ(errorCodeOfOpenMessage("Error = x"), 0);
    EXPECT_EQ(errorCodeOfOpenMessage(""), 0);
}

TEST(PortOpenError, TheTextNamesPortDeviceAndReasonAndAdvisesOnPermissionAndBusyPorts) {
    const struct {
        int error;
        const char* advice;  // nullptr: no advice line
    } cases[] = {
        {EACCES, "sudo usermod -aG dialout $USER"},
        {EBUSY, "another program holds the port"},
        {ENOENT, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The code in the message drives the reason, since the expected text uses strerror of that
        // same code.
        const std::string message =
            "Unable to open COM3 for TavrixAnalogSerialDevice. Error = " + std::to_string(c.error);
        const std::string text = portOpenFailureText("COM3", std::string("/dev/ttyUSB0"), message);
        EXPECT_TRUE(contains(text, "cannot open port COM3 (device /dev/ttyUSB0): " + std::string(std::strerror(c.error))))
            << text;
        EXPECT_TRUE(contains(text, message)) << text;
        if (c.advice) {
            EXPECT_TRUE(contains(text, c.advice)) << text;
        } else {
            // For ENOENT neither advice may appear, so advice depends on the code and is not
            // always added.
            EXPECT_FALSE(contains(text, "dialout")) << text;
            EXPECT_FALSE(contains(text, "another program")) << text;
        }
    }
}

TEST(PortOpenError, WhatIsNoTerminalIsNotASerialPort) {
    const std::string text = portOpenFailureText(
        "/dev/null", std::string("/dev/null"), "Unable to open /dev/null for TavrixAnalogSerialDevice. Error = 25");
    // The test checks the code 25 against ENOTTY. Its strerror text must not appear, only 'not a
    // serial port', and a device path equal to the port is not repeated.
    EXPECT_TRUE(contains(text, "tavrix: cannot open port /dev/null: not a serial port\n")) << text;
    EXPECT_FALSE(contains(text, std::strerror(ENOTTY))) << text;
}

TEST(PortOpenError, APortWithoutADeviceAndADevicePathAreNamedOnce) {
    const std::string unknown = portOpenFailureText("COM9", std::nullopt, "Unable to open COM9 for X. Error = 2");
    // Without a device path the text says that no serial device is known under the port name.
    EXPECT_TRUE(contains(unknown, "cannot open port COM9 (no serial device is known as COM9)")) << unknown;
    const std::string path = portOpenFailureText("/dev/pts/7", std::string("/dev/pts/7"), "Error = 2");
    EXPECT_TRUE(contains(path, "cannot open port /dev/pts/7: ")) << path;
    EXPECT_FALSE(contains(path, "(device")) << path;
}

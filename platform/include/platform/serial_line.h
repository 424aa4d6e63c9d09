#pragma once
// A serial line as the sensor driver sees it: blocking reads and writes with
// the five timeout values, purge of both directions and RTS control.
// Implemented by the POSIX line (real ports and pseudo-terminals) and by the
// simulator's in-process line. Every operation returns 0 on success or the
// platform's error code (an errno value).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// The five serial timeouts, in milliseconds. A read of n bytes ends when n
// bytes have arrived, when more than readInterval passes between two received
// bytes, or when readTotalConstant + readTotalMultiplier * n has passed.
// A write of n bytes may take writeTotalConstant + writeTotalMultiplier * n.
struct CommTimeouts {
    uint32_t readInterval = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;
};

// Line settings; always without flow control.
struct LineSettings {
    unsigned baud = 4800;
    char parity = 'n';  // 'n', 'e', 'o'
    unsigned dataBits = 8;
    unsigned stopBits = 1;
};

// Parses a mode string such as "4800,n,8,1". Returns false for anything else.
bool parseModeString(const std::string& mode, LineSettings& out);
std::string describeSettings(const LineSettings& s);  // "4800 8N1, no flow control"

class SerialLine {
public:
    virtual ~SerialLine() = default;
    virtual int applySettings(const LineSettings& settings) = 0;
    virtual int setBufferSizes(std::size_t receive, std::size_t transmit) = 0;
    virtual int setTimeouts(const CommTimeouts& timeouts) = 0;
    // Discards everything received and not yet read, and everything written
    // and not yet sent.
    virtual int purge() = 0;
    virtual int setRts(bool high) = 0;
    // Writes n bytes; `written` tells how many went out (also on error).
    virtual int write(const uint8_t* data, std::size_t n, std::size_t& written) = 0;
    // Reads up to n bytes under the timeouts; returns 0 with received < n on a
    // timeout. Returns as soon as n bytes are there.
    virtual int read(uint8_t* buffer, std::size_t n, std::size_t& received) = 0;
    // Wakes a blocked read or write from another thread; every later read and
    // write fails at once with ECANCELED. Used to close a line that a worker
    // is blocked on.
    virtual void cancel() = 0;
    // The device path (or a name for in-process lines) actually opened.
    virtual std::string devicePath() const = 0;
    // Whether the driver granted low-latency delivery of received bytes
    // (asked for on open; pseudo-terminals and in-process lines refuse it).
    virtual bool lowLatency() const { return false; }
    // How long one byte takes on the line under the settings in force, in
    // milliseconds; 0 for a line that carries bytes in no time (a
    // pseudo-terminal, an in-process line without line timing). A reply
    // cannot have come before the request's bytes have had this long each.
    virtual double byteTimeMs() const { return 0.0; }
};

// Opens a line by device path (for in-process lines: by the name they were
// registered under). Sets `error` to an errno value and returns null on
// failure.
using SerialLineOpener = std::function<std::unique_ptr<SerialLine>(int& error)>;

// Opens the line that a port name designates: "\\.\COMn", "COMn" (any letter
// case), or a device path (a relative one is taken from the current
// folder). Registered in-process ports take precedence over
// the machine's ports. "COM0" designates no port: the result is null with
// error ENOENT. `resolvedPath` receives the device path that was tried.
std::unique_ptr<SerialLine> openSerialLine(const std::string& portName, int& error,
                                           std::string* resolvedPath = nullptr);

// Opens a POSIX serial device (or pseudo-terminal) exclusively, raw 4800 8N1,
// RTS untouched. Null with `error` set on failure: ENOTTY, before any of
// its settings is changed, for what is not a serial line (a file, /dev/null,
// the user's own terminal, a pseudo-terminal's master side). The line puts
// back the settings it found when it closes.
std::unique_ptr<SerialLine> openPosixSerialLine(const std::string& devicePath, int& error);

// Why a line could not be opened, for a message: "not a serial port" for
// ENOTTY, else the system's text of the error.
std::string serialOpenErrorText(int error);

// Makes "COMn" (n >= 1) open an in-process line instead of a machine port,
// until unregistered. Used by tests and by programs that embed the simulator.
void registerInProcessPort(unsigned comNumber, SerialLineOpener opener);
void unregisterInProcessPort(unsigned comNumber);
// Whether "COMn" is served by a registered in-process line.
bool isInProcessPort(unsigned comNumber);

}  // namespace platform

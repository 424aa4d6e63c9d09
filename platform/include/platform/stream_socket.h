#pragma once
// The client side of a stream socket (Unix-domain or TCP) with every
// operation bounded by a time-out, for devices reached over a socket: a
// connect, a send and the read of one text line never block longer than the
// time they are given. One thread uses a socket at a time.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

struct sockaddr_un;

namespace platform {

// The outcome of a socket operation: 0 or an errno value (ETIMEDOUT when the
// time ran out), with a text that names what was tried and why it failed,
// such as "connect to 127.0.0.1:5025: Connection refused".
struct SocketStatus {
    int error = 0;
    std::string message;  // empty on success
    bool ok() const { return error == 0; }
};

// Splits "host:port" ("[::1]:5025" for an IPv6 address) into its parts.
// False unless the host is not empty and the port is a number 1..65535.
bool splitHostPort(const std::string& address, std::string& host, std::string& port);

class StreamSocket {
public:
    StreamSocket() = default;
    ~StreamSocket();
    StreamSocket(StreamSocket&& other) noexcept;
    StreamSocket& operator=(StreamSocket&& other) noexcept;
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void close();

    // Connects to the Unix-domain stream socket at `path`, closing any
    // earlier connection first.
    SocketStatus connectUnix(const std::string& path, std::chrono::milliseconds timeout);
    // Connects to the Unix-domain stream socket named `name` in the abstract
    // namespace (no file behind it; shown as "@name" in messages).
    SocketStatus connectAbstract(const std::string& name, std::chrono::milliseconds timeout);
    // Connects to a TCP port; `host` is a name or a numeric IPv4 or IPv6
    // address. Each address the name resolves to is tried in turn within
    // the one time-out. A name that does not resolve fails with EHOSTUNREACH;
    // looking a name up is bounded by the system resolver's own time-outs,
    // so a numeric address keeps to `timeout` alone.
    SocketStatus connectTcp(const std::string& host, const std::string& port, std::chrono::milliseconds timeout);

    // Sends all of `bytes`; never raises SIGPIPE.
    SocketStatus sendAll(std::string_view bytes, std::chrono::milliseconds timeout);
    // Tells the peer that nothing more will be sent (it reads end of file).
    void shutdownSend();
    // Reads one line: the bytes before the next LF, without the LF and
    // without a CR before it. Bytes after the LF are kept for the next call.
    // Fails with ETIMEDOUT when no line end came in time, ECONNRESET when the
    // peer closed first, EMSGSIZE when more than `maxLength` bytes came
    // without a line end.
    SocketStatus readLine(std::string& line, std::chrono::milliseconds timeout, std::size_t maxLength = 1024);

    // What the socket is connected to, as used in messages ("127.0.0.1:5025"
    // or the socket's path).
    const std::string& peer() const { return peer_; }

private:
    SocketStatus connectLocal(const sockaddr_un& address, std::size_t length, std::chrono::milliseconds timeout);
    SocketStatus failure(int error, const std::string& what) const;

    int fd_ = -1;
    std::string peer_;
    std::string received_;  // bytes read past the last line end
};

}  // namespace platform

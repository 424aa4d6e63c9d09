/*
 * Runs a Unix-domain stream socket on which clients send text lines "ON" or "OFF" to switch the
 * model's supply, and answers each line with "OK" or an error line. start checks the path, removes
 * a stale socket left by a server that is gone, binds and listens, then hands the listening
 * descriptor and an eventfd to a thread running serve. serve polls the stop event, the listening
 * socket and every client on one thread. stop signals the event, joins the thread, closes both
 * descriptors and unlinks the socket file only if it is still the one this server bound.
 */
#include "simulator/power_control_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/stream_socket.h"
#include "platform/unique_fd.h"

namespace simulator {

using platform::UniqueFd;
namespace {

constexpr std::size_t kMaxLineLength = 64;  // far above "OFF"; longer lines are unknown commands
// Connections past this count are still accepted but closed at once, because the UniqueFd that
// holds them is dropped.
constexpr std::size_t kMaxClients = 16;
constexpr int kListenBacklog = 8;
// How long clearStaleSocket waits for a connect to an existing socket file before giving up on it.
constexpr std::chrono::milliseconds kLivenessProbe{1000};

// Only `a` is upper-cased, so `b` must already be upper case, as "OFF" and "ON" are: "off" becomes
// "OFF" and matches.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 'a' + 'A' : x) == y;
           });
}

std::string systemError(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// A socket file at `path` left by a server that is gone is removed; a live
// server's socket or another kind of file makes the start fail.
std::string clearStaleSocket(const std::string& path) {
    struct stat info {};
    // A missing file is not an error and yields an empty result; any other lstat failure makes the
    // start fail.
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? "" : systemError("'" + path + "'", errno);
    if (!S_ISSOCK(info.st_mode)) return "'" + path + "' exists and is not a socket";
    platform::StreamSocket probe;
    // A successful connect means some server still accepts on this file.
    const platform::SocketStatus status = probe.connectUnix(path, kLivenessProbe);
    if (status.ok()) return "'" + path + "' is in use by another running server";
    // ECONNREFUSED is what a socket file with no listener gives, so only then is the file taken as
    // stale; a timeout or other error leaves it in place and fails.
    if (status.error != ECONNREFUSED) return status.message;
    if (::unlink(path.c_str()) != 0) return systemError("cannot remove the stale socket '" + path + "'", errno);
    return {};
}

// State of one connection: the bytes of the line so far, and whether bytes past kMaxLineLength
// were dropped from it.
struct Client {
    UniqueFd fd;
    std::string line;
    bool overlong = false;
};

// Reads what a client sent and answers each complete line. False when the
// client has gone (or cannot take its answer) and is to be dropped.
bool serveClient(SensorModel& model, Client& client) {
    // At most 256 bytes are read per wake-up; anything left is reported by the next poll.
    char buffer[256];
    const ssize_t n = ::read(client.fd.get(), buffer, sizeof buffer);
    // EAGAIN and EINTR keep the client; any other read error drops it.
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c != '\n') {
            // A '\r' is kept here and stripped by parsePowerCommand. Bytes after the last '\n'
            // stay in `line` for the next read.
            if (client.line.size() < kMaxLineLength) client.line += c;
            else client.overlong = true;
            continue;
        }
        // An overlong line is answered as an empty one, which parses as Unknown and gets "ERROR
        // unknown command".
        const std::string answer =
            client.overlong ? answerPowerLine(model, std::string_view()) : answerPowerLine(model, client.line);
        client.line.clear();
        client.overlong = false;
        // Answers are a few bytes; a client that lets them pile up unread is dropped.
        if (::send(client.fd.get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
            static_cast<ssize_t>(answer.size()))
            return false;
    }
    return true;
}

}  // namespace

PowerCommand parsePowerCommand(std::string_view line) {
    // Strips one trailing '\r' so CRLF lines work: "On\r" becomes "On" and parses as On.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (equalsIgnoringCase(line, "OFF")) return PowerCommand::Off;
    if (equalsIgnoringCase(line, "ON")) return PowerCommand::On;
    return PowerCommand::Unknown;
}

std::string answerPowerLine(SensorModel& model, std::string_view line) {
    switch (parsePowerCommand(line)) {
    case PowerCommand::Off:
        model.setRts(true);  // the model's supply is cut while RTS is high
        return "OK\n";
    case PowerCommand::On:
        // If RTS was high, lowering it counts a power cycle and restarts the model; it changes
        // nothing when it was already low.
        model.setRts(false);
        return "OK\n";
    case PowerCommand::Unknown:
        break;
    }
    return "ERROR unknown command\n";
}

PowerControlServer::PowerControlServer(std::shared_ptr<SensorModel> model) : model_(std::move(model)) {}

// stop joins the thread before the object goes, since serve runs on `this`.
PowerControlServer::~PowerControlServer() { stop(); }

std::string PowerControlServer::start(const std::string& path) {
    // A joinable thread means the server already runs; the socket file is not touched.
    if (thread_.joinable()) return "the power control channel is already open";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty()) return "the control socket needs a path";
    // sun_path must hold the path and its terminating zero, so the longest path is one byte
    // shorter than the field.
    if (path.size() >= sizeof address.sun_path)
        return "'" + path + "' is too long for a socket path (at most " + std::to_string(sizeof address.sun_path - 1) +
               " bytes)";
    // bind fails on an existing file, so the stale socket goes first.
    if (auto error = clearStaleSocket(path); !error.empty()) return error;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listening) return systemError("cannot create a socket", errno);
    if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return systemError("cannot create the socket '" + path + "'", errno);
    struct stat info {};
    // stat records the inode and device of the bound file so stop can tell later whether the path
    // still names it. On failure errno is saved first, because unlink may change it.
    if (::listen(listening.get(), kListenBacklog) != 0 || ::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return systemError("cannot listen on '" + path + "'", error);
    }
    UniqueFd stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stopEvent) {
        const int error = errno;
        ::unlink(path.c_str());
        return systemError("cannot create an event", error);
    }
    // Members are set only after every step succeeded; an earlier return lets the UniqueFds close
    // what was opened.
    path_ = path;
    inode_ = info.st_ino;
    device_ = info.st_dev;
    listeningFd_ = listening.release();
    stopFd_ = stopEvent.release();
    thread_ = std::thread(&PowerControlServer::serve, this, listeningFd_, stopFd_);
    return {};
}

void PowerControlServer::stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which ends serve's poll; the join comes before the
        // close, so serve never polls a closed descriptor.
        [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    // Setting -1 makes a second stop, such as the one from the destructor, close nothing twice.
    for (int* fd : {&listeningFd_, &stopFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (path_.empty()) return;
    // Someone may have put another file in its place meanwhile; leave that.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && info.st_ino == inode_ && info.st_dev == device_)
        ::unlink(path_.c_str());
    path_.clear();
}

void PowerControlServer::serve(int listeningFd, int stopFd) {
    std::vector<Client> clients;
    std::vector<pollfd> fds;
    for (;;) {
        // The poll set is rebuilt each turn: entry 0 is the stop event, entry 1 the listening
        // socket, entry 2+i client i.
        fds.assign({{stopFd, POLLIN, 0}, {listeningFd, POLLIN, 0}});
        for (const auto& client : clients) fds.push_back({client.fd.get(), POLLIN, 0});
        // No timeout; any error other than EINTR ends the thread, and the clients' descriptors
        // close with the vector.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        // Only the clients that were polled have an entry in fds.
        std::vector<bool> gone(clients.size(), false);
        for (std::size_t i = 0; i < clients.size(); ++i)
            if (fds[i + 2].revents) gone[i] = !serveClient(*model_, clients[i]);
        // Erasing from the back keeps the indices of the clients still to be checked valid.
        for (std::size_t i = clients.size(); i-- > 0;)
            if (gone[i]) clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
        // Accepting after the clients are served keeps the new client out of this turn's fds,
        // which has no entry for it.
        if (fds[1].revents & POLLIN) {
            UniqueFd accepted(::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (accepted && clients.size() < kMaxClients) clients.push_back(Client{std::move(accepted), {}, false});
        }
    }
}

}  // namespace simulator

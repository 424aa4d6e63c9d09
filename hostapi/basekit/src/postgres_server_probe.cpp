#include "postgres_server_probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/unique_fd.h"

namespace pgprobe {
namespace {

using Clock = std::chrono::steady_clock;

enum class Ready { Ready, TimedOut, Interrupted };

// Waits until `fd` shows `events`, the deadline passes or the interruption
// comes.
Ready waitFor(int fd, short events, Clock::time_point deadline, int interruptFd) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Ready::TimedOut;
        pollfd fds[2] = {{fd, events, 0}, {interruptFd, POLLIN, 0}};
        const int count = ::poll(fds, interruptFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return Ready::TimedOut;
        if (interruptFd >= 0 && (fds[1].revents & POLLIN) != 0) return Ready::Interrupted;
        if (fds[0].revents != 0) return Ready::Ready;
    }
}

// A name lookup on a thread of its own, so that the wait for it can end at
// the deadline or the interruption; the thread finishes on its own after.
struct Lookup {
    platform::UniqueFd done{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    // Written by the lookup's thread, read after `done`: the lock makes the
    // hand-over visible (to the race checker too, which sees no eventfd).
    std::mutex mutex;
    addrinfo* addresses = nullptr;
    int error = 0;
    ~Lookup() {
        if (addresses != nullptr) ::freeaddrinfo(addresses);
    }
};

addrinfo hints(int flags) {
    addrinfo h{};
    h.ai_family = AF_UNSPEC;
    h.ai_socktype = SOCK_STREAM;
    h.ai_flags = flags;
    return h;
}

std::shared_ptr<Lookup> lookUp(const std::string& host, const std::string& port, Clock::time_point deadline,
                               int interruptFd, Outcome& outcome) {
    auto lookup = std::make_shared<Lookup>();
    const addrinfo numeric = hints(AI_NUMERICHOST | AI_NUMERICSERV);
    if (::getaddrinfo(host.c_str(), port.c_str(), &numeric, &lookup->addresses) == 0) return lookup;
    lookup->addresses = nullptr;
    if (lookup->done.get() < 0) return nullptr;
    std::thread([lookup, host, port] {
        const addrinfo named = hints(AI_NUMERICSERV | AI_ADDRCONFIG);
        addrinfo* found = nullptr;
        const int error = ::getaddrinfo(host.c_str(), port.c_str(), &named, &found);
        {
            const std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->error = error;
            lookup->addresses = error == 0 ? found : nullptr;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(lookup->done.get(), &one, sizeof one);
    }).detach();
    switch (waitFor(lookup->done.get(), POLLIN, deadline, interruptFd)) {
        case Ready::Ready: break;
        case Ready::TimedOut: outcome = Outcome::NoAnswer; return nullptr;
        case Ready::Interrupted: outcome = Outcome::Interrupted; return nullptr;
    }
    const std::lock_guard<std::mutex> lock(lookup->mutex);
    return lookup->error == 0 ? lookup : nullptr;
}

std::string numericAddress(const addrinfo& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address.ai_family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address.ai_addr)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address.ai_addr)->sin_addr);
    return ::inet_ntop(address.ai_family, raw, text, sizeof text) != nullptr ? std::string(text) : std::string();
}

// The protocol's TLS question: length 8, request code 1234 5679.
constexpr unsigned char kTlsRequest[8] = {0, 0, 0, 8, 0x04, 0xD2, 0x16, 0x2F};

// Connects to one address and waits for the server's reply to the TLS
// question: Answered, NoAnswer, Interrupted, or Unreachable (refused).
Outcome ask(const addrinfo& address, Clock::time_point deadline, int interruptFd) {
    const platform::UniqueFd socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return Outcome::Unreachable;
    if (::connect(socket.get(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return Outcome::Unreachable;
        switch (waitFor(socket.get(), POLLOUT, deadline, interruptFd)) {
            case Ready::Ready: break;
            case Ready::TimedOut: return Outcome::NoAnswer;
            case Ready::Interrupted: return Outcome::Interrupted;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return Outcome::Unreachable;
    }
    if (::send(socket.get(), kTlsRequest, sizeof kTlsRequest, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kTlsRequest))
        return Outcome::Unreachable;
    switch (waitFor(socket.get(), POLLIN, deadline, interruptFd)) {
        case Ready::Ready: return Outcome::Answered;  // a reply, or the server closing: either is an answer
        case Ready::TimedOut: return Outcome::NoAnswer;
        case Ready::Interrupted: return Outcome::Interrupted;
    }
    return Outcome::Unreachable;
}

}  // namespace

Probe probeServer(const std::string& host, int port, Clock::time_point deadline, int interruptFd) {
    Probe probe;
    const std::shared_ptr<Lookup> lookup = lookUp(host, std::to_string(port), deadline, interruptFd, probe.outcome);
    if (!lookup) return probe;
    // Addresses in the resolver's order, as the client library tries them;
    // one that refuses leaves the time to the next.
    for (const addrinfo* address = lookup->addresses; address != nullptr; address = address->ai_next) {
        const Outcome outcome = ask(*address, deadline, interruptFd);
        if (outcome == Outcome::Unreachable) continue;
        probe.outcome = outcome;
        if (outcome == Outcome::Answered) probe.address = numericAddress(*address);
        return probe;
    }
    probe.outcome = Outcome::Unreachable;
    return probe;
}

}  // namespace pgprobe

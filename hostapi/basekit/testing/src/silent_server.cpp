/*
 * Builds a server that accepts no connects: a loopback TCP listener with a backlog of zero, then
 * non-blocking client connects to it until one of them gets no answer within kAnswerWaitMs. From
 * then on a connect to address() hangs. The clients stay open in clients_ to keep the queue full
 * until the destructor closes them and the listener.
 */
#include "basekit/testing/silent_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace sqltest {
namespace {

// Enough connects to fill the smallest queue the system keeps.
constexpr int kMostConnects = 16;
// A connect that the system still answers completes at once on the loopback.
constexpr int kAnswerWaitMs = 200;

}  // namespace

SilentServer::SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With sin_port left zero, bind lets the system choose a free port, and getsockname reads it
    // back into address. Any failing step returns with silent_ still false.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < kMostConnects && !silent_; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (client < 0) return;
        clients_.push_back(client);
        // A connect that completes at once was queued by the system, so the loop opens another
        // client to fill the queue further.
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        if (errno != EINPROGRESS) return;
        pollfd connected{client, POLLOUT, 0};
        // EINPROGRESS with no writability before the timeout (poll returns 0) means this connect
        // went unanswered, which ends the loop with silent_ true.
        silent_ = ::poll(&connected, 1, kAnswerWaitMs) == 0;
    }
}

SilentServer::~SilentServer() {
    for (const int client : clients_) ::close(client);
    if (listener_ >= 0) ::close(listener_);
}

std::string SilentServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace sqltest

#pragma once
// A server that never takes a connect: a TCP listener on the loopback whose
// accept queue is full, so that the system leaves a further connect
// unanswered, as a server host that has gone from the network does.
#include <string>
#include <vector>

namespace sqltest {

class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // False when the queue could not be filled (the test cannot go on).
    bool silent() const { return silent_; }
    // "127.0.0.1:port", as the registry value "SQLServer" names a server.
    std::string address() const;

private:
    int listener_ = -1;
    int port_ = 0;
    bool silent_ = false;
    std::vector<int> clients_;
};

}  // namespace sqltest

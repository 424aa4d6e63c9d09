#include "sql_session_cache.h"

#include <utility>
#include <vector>

namespace sqlsession {
namespace {

// Enough for the databases one test station reads, with room for a second
// connection to the same one.
constexpr std::size_t kMostIdleSessions = 8;

struct IdleSessions {
    std::vector<std::pair<std::string, std::unique_ptr<Session>>> entries;  // oldest first
    ~IdleSessions();
};

// Set once the thread's idle sessions are gone: a connection closed later in
// the thread's end (by an object destroyed after them) closes its session.
thread_local bool tIdleSessionsGone = false;

IdleSessions::~IdleSessions() {
    entries.clear();
    tIdleSessionsGone = true;
}

IdleSessions& idleSessions() {
    thread_local IdleSessions sessions;
    return sessions;
}

}  // namespace

std::unique_ptr<Session> takeIdle(const std::string& key) {
    if (tIdleSessionsGone) return nullptr;
    auto& entries = idleSessions().entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first != key) continue;
        std::unique_ptr<Session> session = std::move(it->second);
        entries.erase(std::next(it).base());
        return session;
    }
    return nullptr;
}

void keepIdle(const std::string& key, std::unique_ptr<Session> session) {
    if (tIdleSessionsGone) return;
    auto& entries = idleSessions().entries;
    if (entries.size() >= kMostIdleSessions) entries.erase(entries.begin());
    entries.emplace_back(key, std::move(session));
}

void closeIdle() {
    if (!tIdleSessionsGone) idleSessions().entries.clear();
}

}  // namespace sqlsession

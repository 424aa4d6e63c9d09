#pragma once
// The sessions that the calling thread keeps for the next open of the same
// database: Qt SQL connections belong to their thread, and so does this
// cache. A few at most; the oldest goes first. Closed when the thread ends.
#include <memory>
#include <string>

#include "sql_session.h"

namespace sqlsession {

// The newest idle session kept under the key, or none.
std::unique_ptr<Session> takeIdle(const std::string& key);
void keepIdle(const std::string& key, std::unique_ptr<Session> session);
void closeIdle();

}  // namespace sqlsession

#pragma once
// Texts by string id from the resource chain, and the application's display
// name that every message box shows as its caption.
#include <QString>

#include <string>

#include "platform/resource_chain.h"
#include "platform/text_format.h"

namespace uikit {

inline std::string loadString(int id) { return platform::loadString(id); }
inline QString loadQString(int id) { return QString::fromStdString(platform::loadString(id)); }

// The text of `id` with its placeholders filled in order.
template <class... Args>
std::string formatString(int id, const Args&... args) {
    return platform::formatTextOf(platform::loadString(id), args...);
}

void setAppDisplayName(const std::string& name);
std::string appDisplayName();

}  // namespace uikit

#pragma once
// Waits of the picture programs: the user-interface thread goes on with its
// events while it waits.
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

namespace screenshots {

// Until `done` holds, or false once `limit` has passed.
inline bool processUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A second for the windows to lay out and paint.
inline void settle() { processUntil([] { return false; }, std::chrono::seconds(1)); }

}  // namespace screenshots

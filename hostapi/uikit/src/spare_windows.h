#pragma once
// Windows that come and go with every test segment (status windows,
// progress windows). Opening a new top-level window holds the window's
// thread for tens of milliseconds, showing a hidden one again very little:
// a window whose owner is done with it waits hidden here for the next owner
// over the same parent, or goes with its parent. The window's thread only.
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace uikit {

template <class Window>
class SpareWindows {
public:
    // A spare window over `parent`, shown again with Window::reopen(), or a
    // new one.
    static Window* open(QWidget* parent) {
        auto& spare = windows();
        std::erase_if(spare, [](const QPointer<Window>& window) { return window.isNull(); });
        const auto found = std::find_if(spare.begin(), spare.end(), [parent](const QPointer<Window>& window) {
            return window->parentWidget() == parent;
        });
        if (found == spare.end()) return new Window(parent);
        Window* window = *found;
        spare.erase(found);
        window->reopen();
        return window;
    }

    // Hides the window for the next owner; `close` ends one that is not
    // kept (a window without a parent: nothing would end it).
    template <class Close>
    static void setAside(Window* window, Close close) {
        auto& spare = windows();
        if (window->parentWidget() == nullptr || spare.size() >= kKept) {
            close(*window);
            return;
        }
        window->hide();
        spare.emplace_back(window);
    }

private:
    static constexpr std::size_t kKept = 4;
    static std::vector<QPointer<Window>>& windows() {
        static std::vector<QPointer<Window>> spare;
        return spare;
    }
};

}  // namespace uikit

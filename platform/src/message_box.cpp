/*
 * Routes message boxes to a single installed handler, or prints them to standard error when none
 * is installed.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex handlerMutex;
MessageBoxHandler installedHandler;
}  // namespace

MessageBoxHandler installMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(handlerMutex);
    // Returns the handler it replaced, so a caller can put it back.
    std::swap(installedHandler, handler);
    return handler;
}

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    MessageBoxHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = installedHandler;
    }
    if (handler) return handler(text, caption, flags);
    // Printed as "caption: text", or as the text alone when there is no caption, and answered as
    // OK.
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return kIdOk;
}

}  // namespace platform

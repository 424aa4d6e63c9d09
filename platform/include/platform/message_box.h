#pragma once
// Message boxes for code that has no window of its own (device errors at
// open). A windowed application installs a handler that shows a real box;
// without one the text goes to standard error. Tests install a handler that
// records the texts.
#include <functional>
#include <string>

namespace platform {

enum MessageBoxFlags : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
};
enum MessageBoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Installs a handler (an empty one restores the default); returns the previous.
MessageBoxHandler installMessageBoxHandler(MessageBoxHandler handler);
int messageBox(const std::string& text, const std::string& caption = {}, unsigned flags = kMbOk);

}  // namespace platform

/*
 * Answers the run's modal questions on a terminal. A message box's flags pick its buttons, and the
 * prompt lists them. A line read from inputFd picks a button by its name, case aside, and an empty
 * line picks the first. readLine buffers input past a newline in pending_ and polls inputFd and
 * the interrupt fd together. Without a terminal, or once input has ended, giveUp reports the
 * question and the answer backs out. An interrupt ends a question the same way, without the
 * report.
 */
#include "terminal_questions.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

namespace host {
namespace {

struct Button {
    const char* name;
    int answer;
};

std::vector<Button> buttonsOf(unsigned flags) {
    using namespace platform;
    // The low four bits choose the button set; any value not listed gets a single OK.
    switch (flags & 0xF) {
        case kMbOkCancel: return {{"OK", kIdOk}, {"Cancel", kIdCancel}};
        case kMbAbortRetryIgnore: return {{"Abort", kIdAbort}, {"Retry", kIdRetry}, {"Ignore", kIdIgnore}};
        case kMbYesNoCancel: return {{"Yes", kIdYes}, {"No", kIdNo}, {"Cancel", kIdCancel}};
        case kMbYesNo: return {{"Yes", kIdYes}, {"No", kIdNo}};
        case kMbRetryCancel: return {{"Retry", kIdRetry}, {"Cancel", kIdCancel}};
        default: return {{"OK", kIdOk}};
    }
}

// The first of Cancel, No or Abort present wins: Yes/No gives No, Abort/Retry/Ignore gives Abort;
// with none of them, the first button.
int backingOut(const std::vector<Button>& buttons) {
    for (int wanted : {platform::kIdCancel, platform::kIdNo, platform::kIdAbort})
        for (const Button& b : buttons)
            if (b.answer == wanted) return wanted;
    return buttons.front().answer;
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    // The first non-blank exists here, so find_last_not_of finds one at or after it.
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

TerminalQuestions::TerminalQuestions(int inputFd, bool interactive, std::ostream& out, int interruptFd,
                                     Unanswerable unanswerable)
    : inputFd_(inputFd), interactive_(interactive), out_(out), interruptFd_(interruptFd),
      unanswerable_(std::move(unanswerable)) {}

TerminalQuestions::LineResult TerminalQuestions::readLine(std::string& line) {
    while (true) {
        // A whole line already buffered answers before any new read, so lines typed ahead answer
        // later questions in turn.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return LineResult::Line;
        }
        // Waits without a timeout; the interrupt fd is watched only when it is not negative.
        pollfd fds[2] = {{inputFd_, POLLIN, 0}, {interruptFd_, POLLIN, 0}};
        const int count = interruptFd_ >= 0 ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;  // the interrupt's byte is in its pipe: the next poll sees it
            return LineResult::Ended;
        }
        // When both are readable, the interrupt wins; its byte stays unread, so later polls see it
        // too.
        if (count == 2 && (fds[1].revents & POLLIN) != 0) return LineResult::Interrupted;
        char buffer[256];
        const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes is the end of input, as is any error other than EINTR.
        if (n <= 0) return LineResult::Ended;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

void TerminalQuestions::giveUp(const std::string& question, const std::string& why) {
    out_ << "tavrix-host: cannot ask \"" << question << "\": " << why << std::endl;
    // The report goes to the terminal always; the caller's callback only when one was given.
    if (unanswerable_) unanswerable_(question);
}

int TerminalQuestions::messageBox(const uikit::MessageBoxQuestion& question) {
    const std::vector<Button> buttons = buttonsOf(question.flags);
    if (!interactive_) {
        giveUp(question.text, "no display and no terminal");
        return backingOut(buttons);
    }
    std::string choices;
    // For example, Yes/No/Cancel gives "Yes/No/Cancel", which is both the prompt's hint and the
    // error text.
    for (const Button& b : buttons) choices += (choices.empty() ? "" : "/") + std::string(b.name);
    while (true) {
        out_ << (question.caption.empty() ? "" : question.caption + ": ") << question.text << " [Enter = "
             << buttons.front().name << (buttons.size() > 1 ? ", or type " + choices : std::string()) << "] "
             << std::flush;
        std::string line;
        const LineResult result = readLine(line);
        // An interrupt backs out without giveUp's report, for the interrupt's owner stops the run.
        if (result == LineResult::Interrupted) return backingOut(buttons);
        if (result == LineResult::Ended) {
            giveUp(question.text, "the terminal's input ended");
            return backingOut(buttons);
        }
        const std::string answer = lowered(trimmed(line));
        // Enter alone takes the first button: Yes for Yes/No.
        if (answer.empty()) return buttons.front().answer;
        // Compared after trimming and lowering both sides, so " YES " matches Yes.
        for (const Button& b : buttons)
            if (answer == lowered(b.name)) return b.answer;
        // An answer that names no button asks the same question again.
        out_ << "Answer one of " << choices << ".\n";
    }
}

std::optional<std::string> TerminalQuestions::fileDialog(const uikit::FileDialogQuestion& question) {
    return askPath(question.save ? "the file to write" : "the file to open");
}

std::optional<std::string> TerminalQuestions::folderDialog(const uikit::FolderDialogQuestion& question) {
    return askPath(question.title.empty() ? std::string("the folder") : "the folder (" + question.title + ")");
}

std::optional<std::string> TerminalQuestions::askPath(const std::string& what) {
    if (!interactive_) {
        giveUp(what, "no display and no terminal");
        return std::nullopt;
    }
    out_ << "Path of " << what << " (empty to cancel): " << std::flush;
    std::string line;
    const LineResult result = readLine(line);
    if (result == LineResult::Ended) giveUp(what, "the terminal's input ended");
    // An interrupt or an empty or blank line gives no path; only the end of input is reported.
    if (result != LineResult::Line || trimmed(line).empty()) return std::nullopt;
    return trimmed(line);
}

int TerminalQuestions::runDialog(QDialog& dialog) {
    const std::string title = dialog.windowTitle().toStdString();
    // Every dialog is reported as unanswerable and rejected without being shown.
    giveUp(title.empty() ? std::string("a dialog") : title, "a dialog needs a display");
    return QDialog::Rejected;
}

}  // namespace host

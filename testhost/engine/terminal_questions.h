#pragma once
// The modal questions of a run without a display: message boxes and file
// dialogs are asked on the terminal (the question's text; Enter gives the
// first button, or type a button's name), and nothing modal ever waits
// where no one can answer. A question that cannot be answered (no terminal,
// the input ended, a dialog that needs a window) is reported through
// `unanswerable` and gets the answer that backs out: Cancel, else No, else
// the only button there is.
//
// Reads answers from `inputFd`, writes prompts to `out`. While it waits, a
// byte arriving on `interruptFd` (left unread) also ends the question as
// unanswered, without the report: the interrupt's owner stops the run.
#include <QDialog>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "uikit/modal_questions.h"

namespace host {

class TerminalQuestions : public uikit::ModalAnswerer {
public:
    using Unanswerable = std::function<void(const std::string& question)>;
    TerminalQuestions(int inputFd, bool interactive, std::ostream& out, int interruptFd, Unanswerable unanswerable);

    int messageBox(const uikit::MessageBoxQuestion& question) override;
    std::optional<std::string> fileDialog(const uikit::FileDialogQuestion& question) override;
    std::optional<std::string> folderDialog(const uikit::FolderDialogQuestion& question) override;
    int runDialog(QDialog& dialog) override;

private:
    enum class LineResult { Line, Ended, Interrupted };
    LineResult readLine(std::string& line);
    void giveUp(const std::string& question, const std::string& why);
    // Asks for a path on the terminal; nothing when left empty or unanswerable.
    std::optional<std::string> askPath(const std::string& what);

    const int inputFd_;
    const bool interactive_;
    std::ostream& out_;
    const int interruptFd_;
    Unanswerable unanswerable_;
    std::string pending_;  // input read past the last line
};

}  // namespace host

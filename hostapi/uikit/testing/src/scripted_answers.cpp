/*
 * Answers to modal questions for tests, queued per kind under one mutex and taken first in, first
 * out. Each question is recorded before its answer is taken, so a test can check what was asked
 * even when no answer was left; such a question is also logged as unexpected and gets Cancel or no
 * path. Message box and dialog answers are functions called after the lock is released. The scoped
 * holder installs a fresh answerer and puts the previous one back when it ends.
 */
#include "uikit/testing/scripted_answers.h"

namespace uikit::testing {

void ScriptedAnswers::answerMessageBox(int answer) {
    // A fixed code becomes a function that ignores the question, so both overloads share one
    // queue.
    answerMessageBox([answer](const MessageBoxQuestion&) { return answer; });
}

void ScriptedAnswers::answerMessageBox(MessageBoxAnswer answer) {
    std::lock_guard lock(mutex_);
    messageBoxAnswers_.push_back(std::move(answer));
}

void ScriptedAnswers::answerFileDialog(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    fileAnswers_.push_back(std::move(path));
}

void ScriptedAnswers::answerFolderDialog(std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    folderAnswers_.push_back(std::move(folder));
}

void ScriptedAnswers::answerDialog(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    dialogAnswers_.push_back(std::move(answer));
}

std::vector<MessageBoxQuestion> ScriptedAnswers::messageBoxes() const {
    std::lock_guard lock(mutex_);
    return messageBoxes_;
}

std::vector<std::string> ScriptedAnswers::messageBoxTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& q : messageBoxes_) texts.push_back(q.text);
    return texts;
}

std::vector<FileDialogQuestion> ScriptedAnswers::fileDialogs() const {
    std::lock_guard lock(mutex_);
    return fileDialogs_;
}

std::vector<FolderDialogQuestion> ScriptedAnswers::folderDialogs() const {
    std::lock_guard lock(mutex_);
    return folderDialogs_;
}

int ScriptedAnswers::dialogsRun() const {
    std::lock_guard lock(mutex_);
    return dialogsRun_;
}

std::vector<std::string> ScriptedAnswers::unexpected() const {
    std::lock_guard lock(mutex_);
    return unexpected_;
}

int ScriptedAnswers::messageBox(const MessageBoxQuestion& question) {
    MessageBoxAnswer answer;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the check, so unexpected message boxes also appear in messageBoxes().
        messageBoxes_.push_back(question);
        if (messageBoxAnswers_.empty()) {
            unexpected_.push_back("message box: " + question.text);
            return platform::kIdCancel;
        }
        answer = std::move(messageBoxAnswers_.front());
        messageBoxAnswers_.pop_front();
    }
    // Called outside the lock, so an answer that asks another question or queues further answers
    // does not block on mutex_.
    return answer(question);
}

std::optional<std::string> ScriptedAnswers::fileDialog(const FileDialogQuestion& question) {
    std::lock_guard lock(mutex_);
    fileDialogs_.push_back(question);
    if (fileAnswers_.empty()) {
        unexpected_.push_back("file dialog");
        // Without an answer the file dialog gives no path, and the question stays recorded in
        // fileDialogs().
        return std::nullopt;
    }
    auto answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedAnswers::folderDialog(const FolderDialogQuestion& question) {
    std::lock_guard lock(mutex_);
    folderDialogs_.push_back(question);
    if (folderAnswers_.empty()) {
        unexpected_.push_back("folder dialog: " + question.title);
        return std::nullopt;
    }
    auto answer = std::move(folderAnswers_.front());
    folderAnswers_.pop_front();
    return answer;
}

int ScriptedAnswers::runDialog(QDialog& dialog) {
    DialogAnswer answer;
    {
        std::lock_guard lock(mutex_);
        // Counted before the check, so runs that found no answer are counted too.
        ++dialogsRun_;
        if (dialogAnswers_.empty()) {
            unexpected_.push_back("dialog: " + dialog.windowTitle().toStdString());
            return 2;  // Cancel
        }
        answer = std::move(dialogAnswers_.front());
        dialogAnswers_.pop_front();
    }
    // The answer gets the real dialog, so a test can show it and press its buttons; its return
    // value becomes the run's result.
    return answer(dialog);
}

// The answerer being replaced is kept so the destructor can put it back.
ScopedScriptedAnswers::ScopedScriptedAnswers()
    : answers_(std::make_shared<ScriptedAnswers>()), previous_(installModalAnswerer(answers_)) {}

ScopedScriptedAnswers::~ScopedScriptedAnswers() { installModalAnswerer(previous_); }

}  // namespace uikit::testing

#pragma once
// Answers to modal questions from a test's script. Each question takes the
// next answer of its kind; a question with no answer left is recorded as
// unexpected and answered with Cancel, so a test never waits on a window.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "uikit/modal_questions.h"

namespace uikit::testing {

class ScriptedAnswers : public ModalAnswerer {
public:
    using MessageBoxAnswer = std::function<int(const MessageBoxQuestion&)>;
    using DialogAnswer = std::function<int(QDialog&)>;

    void answerMessageBox(int answer);
    void answerMessageBox(MessageBoxAnswer answer);
    void answerFileDialog(std::optional<std::string> path);
    void answerFolderDialog(std::optional<std::string> folder);
    void answerDialog(DialogAnswer answer);

    std::vector<MessageBoxQuestion> messageBoxes() const;
    std::vector<std::string> messageBoxTexts() const;
    std::vector<FileDialogQuestion> fileDialogs() const;
    std::vector<FolderDialogQuestion> folderDialogs() const;
    int dialogsRun() const;
    // Questions that came when no answer was left.
    std::vector<std::string> unexpected() const;

    int messageBox(const MessageBoxQuestion& question) override;
    std::optional<std::string> fileDialog(const FileDialogQuestion& question) override;
    std::optional<std::string> folderDialog(const FolderDialogQuestion& question) override;
    int runDialog(QDialog& dialog) override;

private:
    mutable std::mutex mutex_;
    std::deque<MessageBoxAnswer> messageBoxAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<std::optional<std::string>> folderAnswers_;
    std::deque<DialogAnswer> dialogAnswers_;
    std::vector<MessageBoxQuestion> messageBoxes_;
    std::vector<FileDialogQuestion> fileDialogs_;
    std::vector<FolderDialogQuestion> folderDialogs_;
    int dialogsRun_ = 0;
    std::vector<std::string> unexpected_;
};

// Installs fresh scripted answers for the life of the object.
class ScopedScriptedAnswers {
public:
    ScopedScriptedAnswers();
    ~ScopedScriptedAnswers();
    ScopedScriptedAnswers(const ScopedScriptedAnswers&) = delete;
    ScopedScriptedAnswers& operator=(const ScopedScriptedAnswers&) = delete;
    ScriptedAnswers* operator->() const { return answers_.get(); }
    ScriptedAnswers& operator*() const { return *answers_; }

private:
    std::shared_ptr<ScriptedAnswers> answers_;
    std::shared_ptr<ModalAnswerer> previous_;
};

}  // namespace uikit::testing

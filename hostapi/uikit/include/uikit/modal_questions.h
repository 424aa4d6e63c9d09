#pragma once
// Every modal question the program asks goes through here: message boxes,
// file dialogs and modal dialogs. The answers come from one replaceable
// answerer: by default the user, through real modal windows; tests install
// one that answers from a script, so that nothing modal ever waits.
#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace uikit {

// Buttons and icons: the flag values of platform/message_box.h (kMbOk,
// kMbRetryCancel, kMbIconQuestion, ...); answers: kIdOk, kIdRetry, ...
struct MessageBoxQuestion {
    QWidget* owner = nullptr;
    std::string text;
    std::string caption;
    unsigned flags = platform::kMbOk;
    // Texts for the buttons of `flags`, in their order, where the standard
    // ones ("Yes", "No") would not say what each does; empty: the standard
    // texts. The answers stay those of the standard buttons.
    std::vector<std::string> buttonTexts{};
};

// File dialog options.
enum FileDialogOptions : unsigned {
    kOfnHideReadOnly = 0x4,
    kOfnOverwritePrompt = 0x2,
    kOfnPathMustExist = 0x800,
    kOfnFileMustExist = 0x1000,
};

struct FileDialogQuestion {
    QWidget* owner = nullptr;
    bool save = false;
    std::string defaultExtension;  // without the dot; added when the name has none
    std::string filter;            // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
    std::string initialName;
    unsigned options = 0;
};

struct FolderDialogQuestion {
    QWidget* owner = nullptr;
    std::string initialFolder;  // where the choice starts; empty: the current folder
    std::string title;
};

class ModalAnswerer {
public:
    virtual ~ModalAnswerer() = default;
    virtual int messageBox(const MessageBoxQuestion& question) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> fileDialog(const FileDialogQuestion& question) = 0;
    // The chosen folder, or nothing when the user cancelled. An answerer
    // that has no way to ask for a folder answers as a cancel.
    virtual std::optional<std::string> folderDialog(const FolderDialogQuestion& question);
    // Runs an initialised dialog modally; returns its result code.
    virtual int runDialog(QDialog& dialog) = 0;
};

// Installs the answerer for the whole process; null puts the user back.
// Returns the previous one.
std::shared_ptr<ModalAnswerer> installModalAnswerer(std::shared_ptr<ModalAnswerer> answerer);

// A message box with the application's display name as caption.
int messageBox(const std::string& text, unsigned flags = platform::kMbOk, QWidget* owner = nullptr);
int messageBoxById(int stringId, unsigned flags = platform::kMbOk, QWidget* owner = nullptr);
// A message box whose buttons carry `buttonTexts` (see MessageBoxQuestion).
int messageBox(const std::string& text, unsigned flags, std::vector<std::string> buttonTexts, QWidget* owner);
std::optional<std::string> fileDialog(const FileDialogQuestion& question);
std::optional<std::string> folderDialog(const FolderDialogQuestion& question);
int runModalDialog(QDialog& dialog);

// Sends the message boxes of code without windows (platform::messageBox,
// used by the device) through the answerer as well, with the application's
// display name as caption in place of the one the code gives (which stays
// only while the application has no display name).
void routePlatformMessageBoxes();

// Turns a filter of description|pattern pairs into Qt's form
// ("Text Files (*.txt);;All Files (*.*)").
QString qtFileFilter(const std::string& filter);

}  // namespace uikit

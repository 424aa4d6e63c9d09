/*
 * Modal questions, meaning message boxes, file and folder dialogs and whole dialogs, go through a
 * replaceable ModalAnswerer. The default answerer shows real windows to the user. Each public
 * function runs its question on the user-interface thread and blocks the asking thread until there
 * is an answer. installModalAnswerer swaps the answerer under a mutex and hands back the previous
 * one, and qtFileFilter converts bar-separated filters to Qt's form.
 */
#include "uikit/modal_questions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStringList>

#include <mutex>

#include "uikit/message_box_window.h"
#include "uikit/message_event.h"
#include "uikit/msg_dialog.h"
#include "uikit/string_resources.h"

namespace uikit {
namespace {

// The user answers, through real modal windows.
class UserAnswerer : public ModalAnswerer {
public:
    int messageBox(const MessageBoxQuestion& q) override {
        MessageBoxWindow box(q);
        // A question about a status window's step (manual mode's "Turn Off
        // PS") leaves that window's text in sight instead of covering it.
        if (dynamic_cast<MsgDialog*>(q.owner) != nullptr && q.owner->isVisible() && q.owner->screen() != nullptr) {
            // The box is sized first so that its placement uses its real extent. expandedTo takes
            // the larger of hint and size in each direction.
            box.adjustSize();
            box.move(MessageBoxWindow::placeClearOf(q.owner->frameGeometry(), box.sizeHint().expandedTo(box.size()),
                                                    q.owner->screen()->availableGeometry()));
        }
        box.exec();
        return box.answer();
    }

    std::optional<std::string> fileDialog(const FileDialogQuestion& q) override {
        QFileDialog dialog(q.owner);
        // Saving allows a name that does not exist yet; opening requires an existing file.
        dialog.setAcceptMode(q.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(q.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilter(qtFileFilter(q.filter));
        dialog.setDefaultSuffix(QString::fromStdString(q.defaultExtension));
        if (!q.initialName.empty()) dialog.selectFile(QString::fromStdString(q.initialName));
        // Qt asks before overwriting unless told not to, so the prompt stays only when the option
        // bit is set.
        if (!(q.options & kOfnOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Cancelling, or accepting with nothing selected, gives no answer.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front().toStdString();
    }

    std::optional<std::string> folderDialog(const FolderDialogQuestion& q) override {
        const QString chosen = QFileDialog::getExistingDirectory(q.owner, QString::fromStdString(q.title),
                                                                 QString::fromStdString(q.initialFolder));
        // An empty result is how the dialog reports cancelling.
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    }

    int runDialog(QDialog& dialog) override { return dialog.exec(); }
};

std::mutex answererMutex;
std::shared_ptr<ModalAnswerer> installed;

std::shared_ptr<ModalAnswerer> answerer() {
    std::lock_guard lock(answererMutex);
    // The user answerer is made on first use. Each caller gets its own shared reference, so a swap
    // during a question does not destroy the answerer still in use.
    if (!installed) installed = std::make_shared<UserAnswerer>();
    return installed;
}

// Questions are asked on the user-interface thread, whichever thread asks
// them (a segment on the host's engine thread): the asking thread waits for
// the answer.
template <class Ask>
auto askOnWindowThread(Ask ask) {
    // The answer starts value-initialised. Capturing locals by reference is possible because
    // runOnWindowThread returns only after the work has run.
    decltype(ask()) answer{};
    runOnWindowThread([&answer, &ask] { answer = ask(); });
    return answer;
}

}  // namespace

// An answerer that does not override this answers every folder question as cancelled.
std::optional<std::string> ModalAnswerer::folderDialog(const FolderDialogQuestion&) { return std::nullopt; }

std::shared_ptr<ModalAnswerer> installModalAnswerer(std::shared_ptr<ModalAnswerer> next) {
    std::lock_guard lock(answererMutex);
    // Passing null restores a user answerer. The previous answerer is returned so that it can be
    // reinstalled later.
    if (!next) next = std::make_shared<UserAnswerer>();
    std::swap(installed, next);
    return next;
}

int messageBox(const std::string& text, unsigned flags, QWidget* owner) {
    // The caption is always the program's display name.
    const MessageBoxQuestion question{owner, text, appDisplayName(), flags};
    return askOnWindowThread([&question] { return answerer()->messageBox(question); });
}

int messageBox(const std::string& text, unsigned flags, std::vector<std::string> buttonTexts, QWidget* owner) {
    const MessageBoxQuestion question{owner, text, appDisplayName(), flags, std::move(buttonTexts)};
    return askOnWindowThread([&question] { return answerer()->messageBox(question); });
}

int messageBoxById(int stringId, unsigned flags, QWidget* owner) {
    // The id is turned into its text before the call, on the asking thread.
    return messageBox(loadString(stringId), flags, owner);
}

std::optional<std::string> fileDialog(const FileDialogQuestion& question) {
    return askOnWindowThread([&question] { return answerer()->fileDialog(question); });
}

std::optional<std::string> folderDialog(const FolderDialogQuestion& question) {
    return askOnWindowThread([&question] { return answerer()->folderDialog(question); });
}

int runModalDialog(QDialog& dialog) {
    return askOnWindowThread([&dialog] { return answerer()->runDialog(dialog); });
}

void routePlatformMessageBoxes() {
    platform::installMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        // Library code names itself as caption; the program's boxes all
        // carry the program's name, as long as it has one.
        const std::string name = appDisplayName();
        // An empty program name falls back to the caption the library passed.
        const MessageBoxQuestion question{nullptr, text, name.empty() ? caption : name, flags};
        return askOnWindowThread([&question] { return answerer()->messageBox(question); });
    });
}

QString qtFileFilter(const std::string& filter) {
    // The input alternates descriptions and patterns. For example, "Text|*.txt;*.log|All|*.*|"
    // becomes "Text (*.txt *.log);;All (*.*)".
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // An empty description ends the list. A trailing description with no patterns is dropped
        // by the loop bound.
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt reads the patterns from the parentheses of the description.
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters.join(";;");
}

}  // namespace uikit

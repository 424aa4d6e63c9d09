#include "uikit/modal_questions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <mutex>

#include "uikit/string_resources.h"

namespace uikit {
namespace {

QMessageBox::StandardButtons buttonsOf(unsigned flags) {
    switch (flags & 0xF) {
        case platform::kMbOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case platform::kMbAbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case platform::kMbYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case platform::kMbYesNo: return QMessageBox::Yes | QMessageBox::No;
        case platform::kMbRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
        default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & 0xF0) {
        case platform::kMbIconError: return QMessageBox::Critical;
        case platform::kMbIconQuestion: return QMessageBox::Question;
        case platform::kMbIconWarning: return QMessageBox::Warning;
        case platform::kMbIconInformation: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

int answerOf(int button) {
    switch (button) {
        case QMessageBox::Ok: return platform::kIdOk;
        case QMessageBox::Abort: return platform::kIdAbort;
        case QMessageBox::Retry: return platform::kIdRetry;
        case QMessageBox::Ignore: return platform::kIdIgnore;
        case QMessageBox::Yes: return platform::kIdYes;
        case QMessageBox::No: return platform::kIdNo;
        default: return platform::kIdCancel;
    }
}

// The user answers, through real modal windows.
class UserAnswerer : public ModalAnswerer {
public:
    int messageBox(const MessageBoxQuestion& q) override {
        QMessageBox box(iconOf(q.flags), QString::fromStdString(q.caption), QString::fromStdString(q.text),
                        buttonsOf(q.flags), q.owner);
        return answerOf(box.exec());
    }

    std::optional<std::string> fileDialog(const FileDialogQuestion& q) override {
        QFileDialog dialog(q.owner);
        dialog.setAcceptMode(q.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(q.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilter(qtFileFilter(q.filter));
        dialog.setDefaultSuffix(QString::fromStdString(q.defaultExtension));
        if (!q.initialName.empty()) dialog.selectFile(QString::fromStdString(q.initialName));
        if (!(q.options & kOfnOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front().toStdString();
    }

    int runDialog(QDialog& dialog) override { return dialog.exec(); }
};

std::mutex answererMutex;
std::shared_ptr<ModalAnswerer> installed;

std::shared_ptr<ModalAnswerer> answerer() {
    std::lock_guard lock(answererMutex);
    if (!installed) installed = std::make_shared<UserAnswerer>();
    return installed;
}

}  // namespace

std::shared_ptr<ModalAnswerer> installModalAnswerer(std::shared_ptr<ModalAnswerer> next) {
    std::lock_guard lock(answererMutex);
    if (!next) next = std::make_shared<UserAnswerer>();
    std::swap(installed, next);
    return next;
}

int messageBox(const std::string& text, unsigned flags, QWidget* owner) {
    return answerer()->messageBox(MessageBoxQuestion{owner, text, appDisplayName(), flags});
}

int messageBoxById(int stringId, unsigned flags, QWidget* owner) {
    return messageBox(loadString(stringId), flags, owner);
}

std::optional<std::string> fileDialog(const FileDialogQuestion& question) { return answerer()->fileDialog(question); }

int runModalDialog(QDialog& dialog) { return answerer()->runDialog(dialog); }

void routePlatformMessageBoxes() {
    platform::installMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        return answerer()->messageBox(
            MessageBoxQuestion{nullptr, text, caption.empty() ? appDisplayName() : caption, flags});
    });
}

QString qtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt reads the patterns from the parentheses of the description.
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters.join(";;");
}

}  // namespace uikit

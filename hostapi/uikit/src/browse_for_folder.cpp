/*
 * Asks for a folder through folderDialog, writing the chosen path into the caller's string and
 * recording whether the user cancelled.
 */
#include "uikit/browse_for_folder.h"

#include "uikit/modal_questions.h"

namespace uikit {

BrowseForFolder::BrowseForFolder(QWidget* parent, std::string initialFolder, std::string& result, std::string title)
    : parent_(parent), initialFolder_(std::move(initialFolder)), result_(result), title_(std::move(title)) {}

int BrowseForFolder::execute() {
    const std::optional<std::string> chosen = folderDialog(FolderDialogQuestion{parent_, initialFolder_, title_});
    cancelled_ = !chosen.has_value();
    // On cancel the caller's string keeps its earlier value.
    if (cancelled_) return 0;
    result_ = *chosen;
    return 1;
}

}  // namespace uikit

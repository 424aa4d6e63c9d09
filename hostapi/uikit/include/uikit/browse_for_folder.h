#pragma once
// The host's folder chooser: asks for a folder, starting at `initialFolder`,
// through the modal-question seam (a real folder dialog for the user,
// scripted answers in tests, the terminal in a run without a display).
//
//   std::string folder;
//   BrowseForFolder browse(mainWindow, current, folder, "Select Destination");
//   if (browse.execute() == 1) use(folder);
//
// User-interface thread only.
#include <QWidget>

#include <string>

namespace uikit {

class BrowseForFolder {
public:
    // `result` receives the chosen folder; it must outlive execute().
    BrowseForFolder(QWidget* parent, std::string initialFolder, std::string& result, std::string title);

    // 1 when a folder was chosen (it is in the result text), 0 when the
    // choice was cancelled (the result text is left as it was).
    int execute();
    // After execute(): whether the choice was cancelled.
    bool cancelled() const { return cancelled_; }

private:
    QWidget* parent_;
    std::string initialFolder_;
    std::string& result_;
    std::string title_;
    bool cancelled_ = false;
};

}  // namespace uikit

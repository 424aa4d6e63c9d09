#pragma once
// The version information dialog: the program icon and the program's name
// with its version, V1.006.001.
#include "uikit/base_dialog.h"

namespace fieldsetup {

class VersionDialog : public uikit::BaseDialog {
public:
    static constexpr int kIconId = 1010;
    static constexpr int kTextId = 1011;
    static constexpr int kMajor = 1, kMinor = 6, kBuild = 1;

    explicit VersionDialog(QWidget* owner);
    int OnInitDialog() override;
    void translate() override;
};

}  // namespace fieldsetup

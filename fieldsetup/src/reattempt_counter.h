#pragma once
// The automatic re-attempt's count: the failed refreshes of each view in a
// row. A view whose refresh fails is read again after communications are
// established anew, at most kMaxFailedRefreshes times in a row; the count of
// one view never moves another's (a good refresh of the view shown after
// establishing leaves the failing view's count as it is).
#include <map>

namespace fieldsetup {

class ReattemptCounter {
public:
    // Failed refreshes of one view in a row after which the re-attempt stops.
    static constexpr int kMaxFailedRefreshes = 3;

    enum class Decision {
        Reattempt,  // establish communications and read the view again
        Stopped,    // the view has failed kMaxFailedRefreshes times in a row
    };

    // `view` names a view only (it is never followed).
    Decision refreshFailed(const void* view);
    // A sequence of `view` ended well: its count starts from zero again.
    void succeeded(const void* view);
    // Every count starts from zero again (the user asked to establish).
    void reset();
    int failures(const void* view) const;

private:
    std::map<const void*, int> failures_;
};

}  // namespace fieldsetup

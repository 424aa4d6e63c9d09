#pragma once
// The host's test segment base: one step of a test method. After BaseTask's
// operations the slot order goes on with newPoint, showDialog, closeDialog,
// resetDialog, sortChildren; a derived segment's own virtual operations
// follow.
//
// The host calls isValid (0 leaves the reason in getError()), then
// beginSegment when the segment becomes current, newPoint repeatedly on the
// host's thread while it is current, then endSegment. The segment ends its
// turn by asking its method: getMethod()->nextTestSegment(-1, -1) or
// getMethod()->gotoPostTest(0).
#include "testkit/base_task.h"

class QWidget;  // only passed through

class BaseTestSegment : public BaseTask {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseTestSegment;

    // One step of the segment's work; the base does nothing.
    virtual void newPoint() {}
    // The segment's own window beside the host's; the base has none (0).
    virtual int showDialog(QWidget*) { return 0; }
    virtual void closeDialog() {}
    virtual void resetDialog() {}
    virtual void sortChildren() {}
};

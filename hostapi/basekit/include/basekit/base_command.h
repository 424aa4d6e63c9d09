#pragma once
// The host's command base: an action the host runs when the user picks the
// command's menu item. doCommand is the virtual operation just before undo.
#include "basekit/base_model.h"

class BaseCommand : public BaseModel {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBaseCommand;

    // The command's action; the base does nothing and returns 0.
    virtual int doCommand() { return 0; }
    // Commands are not undoable unless they say so: the base returns 0.
    virtual int undo() { return 0; }
    virtual int redo() { return 0; }
    // 1 when the host may run the command while it records a method.
    virtual int useDuringRecording() { return 0; }
};

/*
 * Gives BaseCommand a run-time class record that cannot be created and whose base is BaseModel's
 * record.
 */
#include "basekit/base_command.h"

const RuntimeClass BaseCommand::classBaseCommand{"BaseCommand", 0xFFFF, nullptr, &BaseModel::classBaseModel};

const RuntimeClass* BaseCommand::GetRuntimeClass() const { return &classBaseCommand; }

#pragma once
// The files of backup, restore and firmware, checked before the sensor is
// touched: a file that cannot be used is bad input (exit code 2), reported
// with the reason, and nothing is sent.
#include <cstdint>
#include <ostream>
#include <vector>

#include "command_line.h"
#include "exit_codes.h"
#include "input_file.h"
#include "sensorlink/field_difference.h"

namespace tavrix {

struct CommandFileCheck {
    ExitCode code = kExitSuccess;  // kExitSuccess when the command's file is usable (or it has none)
    // restore --partial: the fields of the backup set that the file lacks,
    // to be read from the sensor before the restore writes them back.
    std::vector<uint8_t> fieldsToKeep;
    // restore and firmware: the file as read, once; the command works on
    // this text and never reads the file again.
    InputFile input;
    // restore: the file's values as the reader took them, to compare the
    // sensor with afterwards (restore --verify).
    sensorlink::FieldValues fileValues;
};

CommandFileCheck checkCommandFile(const Options& options, std::ostream& err);

}  // namespace tavrix

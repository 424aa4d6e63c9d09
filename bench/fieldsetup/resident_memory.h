#pragma once
// Where a process's resident memory is: its total and its largest parts,
// from /proc (Linux).
#include <string>
#include <vector>

namespace fieldsetup {

// The resident memory of process `pid` in kB (VmRSS), -1 when unknown.
long residentKilobytes(long pid);

struct ResidentPart {
    std::string name;  // the mapped file, or "[heap]", "[anonymous]", ...
    long kilobytes = 0;
};

// The resident kB of each mapped file and kind of anonymous memory of
// process `pid`, largest first.
std::vector<ResidentPart> residentParts(long pid);

}  // namespace fieldsetup

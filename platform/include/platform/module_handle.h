#pragma once
// Module handles: which loaded library a piece of code or data belongs to.
// A handle stands for one loaded library (the program itself included) for as
// long as it stays loaded; null stands for no module.
#include <string>

namespace platform {

using ModuleHandle = const void*;

// The library that holds `address` (a function or an object of it), or null
// when the address lies in no loaded library. Safe to call from a library's
// own static initialisers, while it is being loaded.
ModuleHandle moduleOfAddress(const void* address);

// The already loaded library whose file name (with or without its folder) is
// `fileName`, e.g. "TavrixAnalog.brk"; null when no such library is loaded.
// Never loads anything.
ModuleHandle loadedModule(const std::string& fileName);

}  // namespace platform

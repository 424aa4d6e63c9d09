#pragma once
// tavrix-host serve: checks the production database that the registry names
// (its run-record and station-state tables), opens the listening socket,
// prints the address to open, and answers requests until an interrupt.
#include <iosfwd>

#include "serve_command_line.h"

namespace host {

// kExitPassed after an interrupt ended a server that ran; kExitBadMethod
// when no database is named, it lacks the tables or the token file cannot
// serve; kExitNoDevice when the database cannot be opened or the address
// cannot be listened on.
int serve(const ServeCommand& command, std::ostream& out, std::ostream& err);

}  // namespace host

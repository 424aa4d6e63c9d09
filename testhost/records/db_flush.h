#pragma once
// tavrix-host db flush: sends the spooled run records (run_record_spool.h)
// to the production database that the registry names, each in a
// transaction of its own, and takes each out of the spool only once it is
// committed, or found there already (a flush cut short sends nothing
// twice). A record that the database refuses stays, with the reason; a
// line that is not a record stays as it is, named by its number. The
// spool's lock is held throughout, so that stations on this machine wait to
// add records meanwhile.
#include <iosfwd>
#include <string>

namespace host {

// kExitPassed when nothing is left in the spool; kExitFailed when lines
// stay; kExitNoDevice when the database or the spool cannot be opened or
// the spool cannot be rewritten; kExitBadMethod when no database is named
// or it lacks the run-record tables. The spool file goes once it is empty.
int flushSpool(const std::string& spoolPath, std::ostream& out, std::ostream& err);

}  // namespace host

#pragma once
// The statements that make the run-record tables (examples/data/run-records.sql,
// built into the program so that `db init` and `db upgrade` need no file):
// they run unchanged on SQLite and PostgreSQL, also where the tables exist.
namespace host {

const char* runRecordsSchema();

}  // namespace host

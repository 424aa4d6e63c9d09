-- The run records of the test stations: one row per specimen run in
-- run_records, with its segments, warnings and final variable values in the
-- three tables beside it. tavrix-host writes them; `tavrix-host history` and
-- `tavrix-host yield` read them. The three tables of the production database
-- are not touched.
--
-- Runs unchanged on SQLite and PostgreSQL, and again on a database that has
-- the tables already: `tavrix-host db init` adds them to every new SQLite
-- file, `tavrix-host db upgrade` to the database the registry names (either
-- engine); for a server by hand: `psql -d DATABASE -f run-records.sql`.
-- A database of a release before run_records.first_run needs `tavrix-host
-- db upgrade`, which adds the column and marks the first runs before this
-- script makes the indexes on them.
--
-- Times are ISO 8601 UTC texts with milliseconds (2024-05-17T09:41:03.250Z),
-- so that they sort as they compare. A run is known by record_id, made
-- unique by the station that ran it, so that a record sent twice (from the
-- spool of a station) is found and not stored again.

CREATE TABLE IF NOT EXISTS run_records (
    record_id       VARCHAR(64)      NOT NULL PRIMARY KEY,
    station         VARCHAR(255)     NOT NULL,
    method_name     VARCHAR(255)     NOT NULL,
    method_file     VARCHAR(1024)    NOT NULL,
    specimen        VARCHAR(64)      NOT NULL,  -- "Specimen 2": the run's count
    started         VARCHAR(32)      NOT NULL,
    ended           VARCHAR(32)      NOT NULL,
    outcome         VARCHAR(16)      NOT NULL,  -- passed, failed or interrupted
    test_status     DOUBLE PRECISION NOT NULL,  -- _TestStatus at the end
    serial_number   VARCHAR(255),               -- NULL: the method names none
    firmware_before VARCHAR(16),                -- NULL: the firmware segment did not read it
    firmware_after  VARCHAR(16),
    failed_segment  VARCHAR(255),               -- the section of the first segment that failed
    first_run       SMALLINT                    -- 1: the serial number's first run with a verdict at this
                                                -- station with this method (the one the first-pass yield
                                                -- counts); 0: a later one; NULL: no verdict or no serial number
);

-- history: the runs of one sensor; yield: by station and method over time.
CREATE INDEX IF NOT EXISTS run_records_by_serial ON run_records (serial_number, started);
CREATE INDEX IF NOT EXISTS run_records_by_station ON run_records (station, method_name, started);
-- the line's view (tavrix-host serve): the runs of a day at every station.
CREATE INDEX IF NOT EXISTS run_records_by_start ON run_records (started);
-- the first-pass yield of a time window reads only its first runs, from
-- this index alone; and a serial number has one first run per station and
-- method, also when two stores of its runs meet.
CREATE INDEX IF NOT EXISTS run_records_first_runs ON run_records (started, station, method_name, outcome)
    WHERE first_run = 1;
CREATE UNIQUE INDEX IF NOT EXISTS run_records_one_first_run ON run_records (serial_number, station, method_name)
    WHERE first_run = 1;

CREATE TABLE IF NOT EXISTS run_segments (
    record_id    VARCHAR(64)      NOT NULL REFERENCES run_records (record_id),
    ordinal      INTEGER          NOT NULL,  -- from 1, main segments then post-test ones
    section      VARCHAR(255)     NOT NULL,
    class_name   VARCHAR(255)     NOT NULL,
    post_test    INTEGER          NOT NULL,  -- 1 for a segment of the post-test part
    outcome      VARCHAR(16)      NOT NULL,  -- next, post-test, not run or stopped
    failed       INTEGER          NOT NULL,  -- 1 for the segments that failed the run
    seconds      DOUBLE PRECISION NOT NULL,
    status_texts TEXT             NOT NULL,  -- the texts shown, one a line
    PRIMARY KEY (record_id, ordinal)
);

CREATE TABLE IF NOT EXISTS run_warnings (
    record_id VARCHAR(64) NOT NULL REFERENCES run_records (record_id),
    ordinal   INTEGER     NOT NULL,  -- from 1, in the order the warnings came
    warning   TEXT        NOT NULL,
    PRIMARY KEY (record_id, ordinal)
);

CREATE TABLE IF NOT EXISTS run_variables (
    record_id VARCHAR(64)  NOT NULL REFERENCES run_records (record_id),
    name      VARCHAR(255) NOT NULL,
    is_text   INTEGER      NOT NULL,  -- 1: a text variable; 0: a number, written as its shortest exact decimal
    value     TEXT         NOT NULL,
    PRIMARY KEY (record_id, name)
);

-- What each station is doing now, one row a station, replaced at every
-- segment boundary by the station's run (never on the sensor's path; a
-- database that is away leaves the run alone). `tavrix-host serve` shows it.
CREATE TABLE IF NOT EXISTS station_states (
    station       VARCHAR(255) NOT NULL PRIMARY KEY,
    method_name   VARCHAR(255) NOT NULL,
    serial_number VARCHAR(255),               -- NULL: the method names none
    segment       VARCHAR(255),               -- the section running; NULL when idle
    state         VARCHAR(16)  NOT NULL,      -- running or idle
    updated       VARCHAR(32)  NOT NULL       -- ISO 8601 UTC, as the run records' times
);

-- The production database of the Tavrix Analog test station: its three
-- tables with a small sample. Runs unchanged on SQLite and PostgreSQL
-- (`tavrix-host db init FILE` creates an SQLite file from it; for a server,
-- `psql -d DATABASE -f production-database.sql`).
--
-- Names with spaces are quoted as they are written in the statements that
-- read them ([Length Low] and so on). The columns that statements name bare
-- (Output, VWindow, Uploads, Enabled) stay unquoted here, so that PostgreSQL
-- folds them to lower case both here and in every statement.
-- Values that the station reads as text (cycle times, window, charge pump
-- setting, upload count) are stored as text.

-- Cycle time and velocity window by sensor length. A row applies to the
-- outputs whose description contains its Output text; lengths in
-- millimetres, neighbouring rows share their boundary.
CREATE TABLE "Tavrix Cycle Time Table" (
    Output         VARCHAR(32)      NOT NULL,
    "Length Low"   DOUBLE PRECISION NOT NULL,
    "Length High"  DOUBLE PRECISION NOT NULL,
    "Cycle Time"   VARCHAR(16)      NOT NULL,
    VWindow        VARCHAR(16)      NOT NULL
);

INSERT INTO "Tavrix Cycle Time Table" (Output, "Length Low", "Length High", "Cycle Time", VWindow) VALUES
    ('ANALOG',          0.0,  1000.0, '2000',  '20'),
    ('ANALOG',       1000.0,  2500.0, '4000',  '10'),
    ('ANALOG',       2500.0,  5000.0, '8000',  '5'),
    ('ANALOG',       5000.0,  7600.0, '12500', '2'),
    ('DIGITAL SSI',     0.0,  7600.0, '1000',  '1');

-- The lookups find the row whose interval holds a length: an index on the
-- interval's ends lets the server check both bounds without reading rows.
CREATE INDEX "Tavrix Cycle Time Table by length" ON "Tavrix Cycle Time Table" ("Length High", "Length Low");

-- Charge pump stages by sensor length: 0, 1 or 2 (one, three or six stages).
CREATE TABLE "Tavrix Charge Pump Table" (
    Output                VARCHAR(32)      NOT NULL,
    "Length Low"          DOUBLE PRECISION NOT NULL,
    "Length High"         DOUBLE PRECISION NOT NULL,
    "Charge Pump Setting" VARCHAR(8)       NOT NULL
);

INSERT INTO "Tavrix Charge Pump Table" (Output, "Length Low", "Length High", "Charge Pump Setting") VALUES
    ('ANALOG',          0.0,  2500.0, '0'),
    ('ANALOG',       2500.0,  5000.0, '1'),
    ('ANALOG',       5000.0,  7600.0, '2'),
    ('DIGITAL SSI',     0.0,  7600.0, '1');

CREATE INDEX "Tavrix Charge Pump Table by length" ON "Tavrix Charge Pump Table" ("Length High", "Length Low");

-- Firmware updates: a sensor whose firmware version (eight upper-case
-- hexadecimal digits) has an enabled rule gets the rule's file, and Uploads
-- counts the downloads.
CREATE TABLE "Tavrix Firmware Rules" (
    "Firmware Filename" VARCHAR(260) NOT NULL,
    Uploads             VARCHAR(16)  NOT NULL DEFAULT '0',
    Enabled             INTEGER      NOT NULL DEFAULT 1,
    "Current SW Rev"    VARCHAR(8)   NOT NULL
);

CREATE INDEX "Tavrix Firmware Rules by version" ON "Tavrix Firmware Rules" ("Current SW Rev");

INSERT INTO "Tavrix Firmware Rules" ("Firmware Filename", Uploads, Enabled, "Current SW Rev") VALUES
    ('firmware/tavrix-analog-203.hex', '7',  1, '000000C8'),
    ('firmware/tavrix-analog-203.hex', '12', 1, '000000C9'),
    ('firmware/tavrix-analog-202.hex', '3',  0, '000000C9'),
    ('firmware/tavrix-analog-204.hex', '0',  0, '000000CB');

#!/usr/bin/env python3
"""The line's view in a real browser: headless Chromium, driven over the
WebDriver protocol by chromedriver, loads the page that `tavrix-host serve`
serves from a fixture database and checks that the line, the yield bars, the
Pareto chart and a sensor's history render; that a station named like a tag
shows as text and runs nothing; and that a run finishing shows on the page
without a reload.

  line_view_browser_test.py --host TAVRIX_HOST [--screenshots FOLDER]

With --screenshots it also saves a picture of each page into FOLDER (the
manual's pictures). Exits 77 (skipped) when Chromium or chromedriver is not
installed (scripts/setup.sh installs both)."""

import argparse
import base64
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
from datetime import datetime, timedelta, timezone

SKIPPED = 77
ODD_STATION = "<img src=x onerror=window.__injected=1>"
ODD_SERIAL = "Q\"7'<b>&1"
ODD_WARNING = "Cycle time \"off\" <script>window.__injected=2</script>"
WAIT_SECONDS = 15  # the longest any check waits for the page; a run's end is expected within 2 s


def stored(moment):
    return moment.astimezone(timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (moment.microsecond // 1000)


class Fail(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Fail(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """The few WebDriver commands the checks need, as plain HTTP."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.session = None

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            raise Fail("WebDriver %s %s: %s" % (method, path, error.read().decode(errors="replace")[:400]))

    def start(self, chromium, profile):
        arguments = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1200,900", "--user-data-dir=" + profile, "--no-first-run"]
        value = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": {"binary": chromium, "args": arguments}}}})
        self.session = value["sessionId"]

    def s(self, path):
        return "/session/%s%s" % (self.session, path)

    def go(self, url):
        self.call("POST", self.s("/url"), {"url": url})

    def script(self, text, *arguments):
        return self.call("POST", self.s("/execute/sync"), {"script": text, "args": list(arguments)})

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.call("GET", self.s("/screenshot"))))

    def wait_for(self, text, what, *arguments):
        """Runs the script until it gives a true value; that value."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            value = self.script(text, *arguments)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Fail("the page never showed " + what)
            time.sleep(0.1)

    def end(self):
        if self.session:
            try:
                self.call("DELETE", self.s(""))
            except Exception:
                pass


def make_database(host, folder, now):
    path = os.path.join(folder, "production.db")
    subprocess.run([host, "db", "init", path], check=True, stdout=subprocess.DEVNULL)
    registry = os.path.join(folder, "registry.ini")
    with open(registry, "w") as out:
        out.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\nSQLDatabase=%s\nStationName=Reader\n" % path)
    runs = [
        ("r1", "Station A", "Production test", "S1", now - timedelta(minutes=50), "failed", "Firmware", ["Supply low"]),
        ("r2", "Station A", "Production test", "S1", now - timedelta(minutes=40), "passed", None, []),
        ("r3", "Station A", "Production test", "S2", now - timedelta(minutes=30), "passed", None, []),
        ("r4", ODD_STATION, "Final test", ODD_SERIAL, now - timedelta(minutes=20), "failed", "Online",
         [ODD_WARNING, "Supply low"]),
    ]
    for run in runs:
        send_run(host, folder, registry, *run)
    database = sqlite3.connect(path)
    database.execute("INSERT INTO station_states VALUES (?, ?, ?, ?, ?, ?)",
                     ("Station A", "Production test", "S5", "Firmware", "running", stored(now - timedelta(seconds=30))))
    database.execute("INSERT INTO station_states VALUES (?, ?, NULL, NULL, ?, ?)",
                     (ODD_STATION, "Final test", "idle", stored(now - timedelta(minutes=19))))
    database.commit()
    return database, registry


# Sends the run to the database as a station's journal does: a spool line,
# then `tavrix-host db flush`, which stores it and marks its first run.
def send_run(host, folder, registry, record_id, station, method, serial, started, outcome, failed_segment, warnings):
    record = {
        "id": record_id, "station": station, "method": method, "methodFile": "/methods/test.method",
        "specimen": "Specimen 1", "started": stored(started), "ended": stored(started + timedelta(seconds=40)),
        "outcome": outcome, "testStatus": 30 if failed_segment else 0, "serial": serial, "firmwareBefore": None,
        "firmwareAfter": None, "failedSegment": failed_segment, "warnings": warnings,
        "variables": [{"name": "CycleTime", "text": False, "value": "2000"}],
        "segments": [{"section": "Online", "class": "BringOnline", "postTest": False, "outcome": "next",
                      "failed": failed_segment == "Online", "seconds": 1.5, "statusTexts": ["Power off", "Power on"]}],
    }
    data = os.path.join(folder, "data")
    os.makedirs(os.path.join(data, "tavrix-analog"), exist_ok=True)
    with open(os.path.join(data, "tavrix-analog", "run-records.spool"), "a") as spool:
        spool.write(json.dumps({"reason": "not sent yet", "spooled": stored(started), "record": record}) + "\n")
    flushed = subprocess.run([host, "db", "flush"], env=dict(os.environ, VELMOR_REGISTRY=registry, XDG_DATA_HOME=data),
                             capture_output=True, text=True)
    if flushed.returncode != 0:
        raise Fail("db flush of %s: %s%s" % (record_id, flushed.stdout, flushed.stderr))


def start_server(host, registry):
    environment = dict(os.environ, VELMOR_REGISTRY=registry, QT_QPA_PLATFORM="offscreen")
    server = subprocess.Popen([host, "serve", "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, env=environment)
    line = server.stdout.readline()
    if " at http://" not in line:
        server.kill()
        raise Fail("tavrix-host serve did not start: " + line + server.stderr.read())
    return server, line.split(" at ")[1].split("/")[2]


# Sets r to the line's row of the station named arguments[0] (null when absent).
STATION_ROW = ("const row = [...document.querySelectorAll('#line-table tr[data-station]')]"
               ".find((tr) => tr.getAttribute('data-station') === arguments[0]);"
               "const r = row ? {name: row.querySelector('td.name').textContent, now: row.querySelector('td.now').textContent,"
               "runs: row.querySelector('td.runs').textContent, verdict: row.querySelector('td.verdict').textContent,"
               "fpy: row.querySelector('td.fpy').textContent} : null;")


def run_checks(driver, address, database, send, now, screenshots):
    base = "http://%s/" % address
    today = now.astimezone(timezone.utc).strftime("%Y-%m-%d")

    # The line now.
    driver.go(base + "#line")
    a = driver.wait_for(STATION_ROW + "return r;", "Station A in the line", "Station A")
    check(a["now"].startswith("running Firmware for S5 since"), "Station A's activity: " + a["now"])
    check(a["runs"] == "3" and a["verdict"] == "passed", "Station A's runs and verdict: %r" % a)
    check(a["fpy"].startswith("50.0 %"), "Station A's first-pass yield: " + a["fpy"])
    odd = driver.script(STATION_ROW + "return r;", ODD_STATION)
    check(odd is not None, "the station named like a tag is missing")
    check(odd["name"] == ODD_STATION, "the odd station's name shows as %r" % odd["name"])
    check(driver.script("return document.querySelectorAll('#view img, #view script').length") == 0,
          "a station's name became an element")
    check(driver.script("return window.__injected === undefined"), "a station's name ran as script")
    if screenshots:
        driver.screenshot(os.path.join(screenshots, "serve-line.png"))

    # A run finishing: the station's row follows without a reload.
    driver.script("window.__sameDocument = true;")
    finished = datetime.now(timezone.utc)
    send("r5", "Station A", "Production test", "S5", finished - timedelta(seconds=40), "passed", None, [])
    database.execute("UPDATE station_states SET state = 'idle', segment = NULL, updated = ? WHERE station = 'Station A'",
                     (stored(finished),))
    database.commit()
    shown = time.monotonic()
    driver.wait_for(STATION_ROW + "return r && r.runs === '4' && r.now.startsWith('idle');",
                    "the finished run at Station A", "Station A")
    print("a finished run showed on the page %.2f s after it was stored" % (time.monotonic() - shown))
    check(driver.script("return window.__sameDocument === true"), "the page reloaded to show the run")

    # The yield bars and the Pareto charts.
    driver.go(base + "#yield?since=%s&until=%s&period=hour" % (today, today))
    bars = driver.wait_for("return document.querySelectorAll('#yield-chart rect.bar').length", "the yield bars")
    check(bars >= 2, "%d yield bar(s)" % bars)
    segments = driver.script("return [...document.querySelectorAll('#pareto-segments text.cause')].map((t) => t.textContent)")
    check(sorted(segments) == ["Firmware", "Online"], "the failing segments: %r" % segments)
    warnings = driver.script("return [...document.querySelectorAll('#pareto-warnings text.cause')].map((t) => t.textContent)")
    check(warnings and warnings[0] == "Supply low", "the warnings: %r" % warnings)
    check(driver.script("return document.querySelectorAll('#view script, #view img').length") == 0
          and driver.script("return window.__injected === undefined"), "a warning became markup")
    link = driver.script("return document.querySelector('#yield-chart a.bar-link').getAttribute('href')")
    check(link.startswith("#runs?"), "a bar links to %r" % link)
    if screenshots:
        driver.screenshot(os.path.join(screenshots, "serve-yield.png"))
    driver.go(base + link)
    driver.wait_for("return document.querySelectorAll('#runs-table tbody tr').length", "the runs behind a bar")

    # A sensor's history, found by its serial number.
    driver.go(base + "#unit")
    driver.wait_for("return document.getElementById('unit-serial')", "the serial number's field")
    driver.script("const input = document.getElementById('unit-serial'); input.value = arguments[0];"
                  "document.getElementById('unit-form').requestSubmit();", ODD_SERIAL)
    driver.wait_for("return document.querySelectorAll('section.run').length", "the sensor's runs")
    summary = driver.script("return document.getElementById('unit-summary').textContent")
    check(summary == "1 run(s) of %s, newest first" % ODD_SERIAL, "the sensor's summary: %r" % summary)
    shown_warnings = driver.script("return [...document.querySelectorAll('section.run ul.warnings li')].map((l) => l.textContent)")
    check(shown_warnings == [ODD_WARNING, "Supply low"], "the sensor's warnings: %r" % shown_warnings)
    check(driver.script("return window.__injected === undefined && document.querySelectorAll('#view script, #view img').length === 0"),
          "the sensor's page ran a warning as script")
    segments = driver.script("return [...document.querySelectorAll('section.run table.segments tbody tr')].length")
    check(segments == 1, "%d segment row(s)" % segments)
    if screenshots:
        driver.screenshot(os.path.join(screenshots, "serve-sensor.png"))

    driver.go(base + "#unit/NO-SUCH-1")
    missing = driver.wait_for("const e = document.getElementById('unit-error'); return e && e.textContent", "the unknown serial")
    check(missing == "no runs of serial number NO-SUCH-1", "an unknown serial number: %r" % missing)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--screenshots")
    options = parser.parse_args()
    chromium = shutil.which("chromium")
    chromedriver = shutil.which("chromedriver")
    if not chromium or not chromedriver:
        print("skipped: chromium and chromium-driver are not installed (scripts/setup.sh installs them)")
        return SKIPPED
    folder = tempfile.mkdtemp(prefix="line-view-")
    now = datetime.now(timezone.utc)
    server = driver_process = None
    driver = None
    try:
        database, registry = make_database(options.host, folder, now)
        server, address = start_server(options.host, registry)
        port = free_port()
        driver_process = subprocess.Popen([chromedriver, "--port=%d" % port], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        driver = WebDriver(port)
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            try:
                driver.call("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError, Fail):
                if time.monotonic() > deadline:
                    raise Fail("chromedriver did not answer")
                time.sleep(0.1)
        driver.start(chromium, os.path.join(folder, "profile"))
        run_checks(driver, address, database, lambda *run: send_run(options.host, folder, registry, *run), now,
                   options.screenshots)
        print("passed")
        return 0
    except Fail as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        if driver:
            driver.end()
        for process in (driver_process, server):
            if process:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

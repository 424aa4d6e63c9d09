// The line's view: every text from the database goes into the page through
// textContent or an attribute value, never as markup, so a station named
// like a tag shows as that text.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const POLL_MS = 1000;  // the line view asks again this often: a run's end shows within 2 s
let pollTimer = null;
let shownView = "";

function el(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  for (const child of children) node.append(child instanceof Node ? child : document.createTextNode(String(child ?? "")));
  return node;
}

function svg(tag, attributes, text) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
}

function showStatus(text) { document.getElementById("status").textContent = text; }

async function getJson(path) {
  const response = await fetch(path, { credentials: "same-origin", cache: "no-store" });
  let body = null;
  try { body = await response.json(); } catch (e) { body = { error: "the server answered " + response.status }; }
  return { status: response.status, body };
}

function percent(share) { return share === null || share === undefined ? "–" : (share * 100).toFixed(1) + " %"; }
function localTime(iso) {
  if (!iso) return "";
  const time = new Date(iso);
  return isNaN(time) ? iso : time.toLocaleString();
}
function hashOf(view, parameters) {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(parameters)) if (value !== undefined && value !== null && value !== "") query.set(name, value);
  const text = query.toString();
  return "#" + view + (text ? "?" + text : "");
}
function unitLink(serial) { return el("a", { href: "#unit/" + encodeURIComponent(serial) }, serial); }

function replaceView(...children) {
  const view = document.getElementById("view");
  view.replaceChildren(...children);
}

// ---- The line now ---------------------------------------------------------

function activityOf(station) {
  if (station.activity === "running")
    return "running " + station.segment + (station.serial ? " for " + station.serial : "") + " since " + localTime(station.since);
  if (station.activity === "idle") return "idle since " + localTime(station.since);
  return station.since ? "not seen for " + station.minutesUnseen + " min" : "not seen";
}

function lineTable(stations) {
  const head = el("tr", {}, ...["Station", "Method", "Now", "Last verdict", "Runs today", "First-pass yield today"].map((t) => el("th", {}, t)));
  const rows = stations.map((s) => el("tr", { "class": "station " + s.activity, "data-station": s.station },
    el("td", { "class": "name" }, s.station),
    el("td", {}, s.method),
    el("td", { "class": "now" }, activityOf(s)),
    el("td", { "class": "verdict " + (s.lastOutcome || "none") }, s.lastOutcome || "–"),
    el("td", { "class": "runs" }, s.runsToday),
    el("td", { "class": "fpy" }, percent(s.firstPassYieldToday) + " (" + s.firstPassedToday + " of " + s.serialNumbersToday + ")")));
  return el("table", { id: "line-table" }, el("thead", {}, head), el("tbody", {}, ...rows));
}

async function showLine() {
  const answer = await getJson("/api/stations");
  if (shownView !== "line") return;
  if (answer.status !== 200) {
    replaceView(el("p", { "class": "error" }, answer.body.error));
  } else {
    const stations = answer.body.stations;
    replaceView(el("h2", {}, "The line now"),
      stations.length ? lineTable(stations) : el("p", { id: "line-empty" }, "No station has run today."));
    showStatus("updated " + new Date().toLocaleTimeString());
  }
  pollTimer = setTimeout(showLine, POLL_MS);
}

// ---- Yield ----------------------------------------------------------------

function yieldForm(parameters) {
  const field = (name, label, type) => el("label", {}, label, el("input", { name, type, value: parameters.get(name) || "" }));
  const period = el("select", { name: "period" }, el("option", { value: "day" }, "per day"), el("option", { value: "hour" }, "per hour"));
  period.value = parameters.get("period") || "day";
  const form = el("form", { id: "yield-form" }, field("since", "Since ", "date"), field("until", "Until ", "date"),
    field("station", "Station ", "text"), field("method", "Method ", "text"), period, el("button", { type: "submit" }, "Show"));
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const data = Object.fromEntries(new FormData(form).entries());
    location.hash = hashOf("yield", data);
  });
  return form;
}

function runsOfBarHash(filter, bar) {
  return hashOf("runs", { since: filter.since, until: filter.until, station: bar.station, method: bar.method, start: bar.period });
}

// The series of the bars: one colour per station and method, as the legend shows.
const SERIES_COLOURS = 6;
function seriesOf(bars) { return [...new Set(bars.map((b) => b.station + " — " + b.method))]; }

// First-pass yield bars: one per station, method and period, coloured by
// station and method, in time order within each.
function yieldChart(answer) {
  const bars = answer.bars, series = seriesOf(bars);
  const width = Math.max(320, 28 * bars.length + 60), height = 230, top = 10, bottom = 170, left = 40;
  const chart = svg("svg", { id: "yield-chart", width, height, viewBox: `0 0 ${width} ${height}`, role: "img" });
  chart.append(svg("title", {}, "First-pass yield per " + answer.period));
  for (const share of [0, 0.5, 1]) {
    const y = bottom - share * (bottom - top);
    chart.append(svg("line", { x1: left, x2: width, y1: y, y2: y, "class": "grid" }));
    chart.append(svg("text", { x: 2, y: y + 4, "class": "axis" }, share * 100 + "%"));
  }
  bars.forEach((bar, i) => {
    const share = bar.firstPassYield ?? 0;
    const x = left + 8 + i * 28, barHeight = share * (bottom - top);
    const colour = series.indexOf(bar.station + " — " + bar.method) % SERIES_COLOURS;
    const link = svg("a", { href: runsOfBarHash(answer, bar), "class": "bar-link" });
    const rect = svg("rect", { x, y: bottom - barHeight, width: 20, height: Math.max(barHeight, 1), "class": "bar s" + colour });
    rect.append(svg("title", {}, `${bar.station}, ${bar.method}, ${bar.period}: ${percent(bar.firstPassYield)} (${bar.firstPassed} of ${bar.serialNumbers})`));
    link.append(rect);
    chart.append(link);
    const label = answer.period === "day" ? bar.period.slice(5) : bar.period.slice(5, 10) + " " + bar.period.slice(11) + "h";
    chart.append(svg("text", { x: x + 6, y: bottom + 10, "class": "label", transform: `rotate(60 ${x + 6} ${bottom + 10})` }, label));
  });
  return chart;
}

function seriesLegend(bars) {
  return el("ul", { id: "yield-series", "class": "legend" }, ...seriesOf(bars).map((name, i) => {
    const swatch = svg("svg", { width: 12, height: 12 });
    swatch.append(svg("rect", { width: 12, height: 12, "class": "bar s" + (i % SERIES_COLOURS) }));
    return el("li", {}, swatch, " " + name);
  }));
}

// A Pareto chart: the causes, most frequent first, and their running share.
function paretoChart(id, causes, filter, key) {
  const total = causes.reduce((sum, c) => sum + c.count, 0);
  const width = 420, row = 22, left = 190, height = Math.max(row * causes.length + 10, 30);
  const chart = svg("svg", { id, width, height, viewBox: `0 0 ${width} ${height}`, role: "img" });
  const most = causes.length ? causes[0].count : 1;
  let running = 0;
  causes.forEach((cause, i) => {
    running += cause.count;
    const y = 5 + i * row, barWidth = (cause.count / most) * (width - left - 90);
    const link = svg("a", { href: hashOf("runs", { since: filter.since, until: filter.until, station: filter.station, method: filter.method, [key]: cause.cause }), "class": "bar-link" });
    link.append(svg("text", { x: left - 6, y: y + 14, "class": "cause" }, cause.cause.length > 28 ? cause.cause.slice(0, 27) + "…" : cause.cause));
    const rect = svg("rect", { x: left, y, width: Math.max(barWidth, 1), height: row - 6, "class": "bar pareto" });
    rect.append(svg("title", {}, `${cause.cause}: ${cause.count}`));
    link.append(rect);
    chart.append(link);
    chart.append(svg("text", { x: left + barWidth + 4, y: y + 14, "class": "count" }, `${cause.count} (${Math.round((running / total) * 100)} % so far)`));
  });
  return chart;
}

async function showYield(parameters) {
  const query = new URLSearchParams();
  for (const name of ["since", "until", "station", "method", "period"]) if (parameters.get(name)) query.set(name, parameters.get(name));
  const answer = await getJson("/api/yield?" + query.toString());
  if (shownView !== "yield") return;
  const parts = [el("h2", {}, "First-pass yield"), yieldForm(parameters)];
  if (answer.status !== 200) {
    parts.push(el("p", { "class": "error", id: "yield-error" }, answer.body.error));
  } else {
    const filter = { ...answer.body, station: parameters.get("station"), method: parameters.get("method") };
    parts.push(el("p", {}, `${answer.body.since} to ${answer.body.until} (UTC days), per ${answer.body.period}; each bar opens its runs.`));
    parts.push(answer.body.bars.length ? yieldChart(answer.body) : el("p", { id: "yield-empty" }, "No first runs in this range."));
    parts.push(seriesLegend(answer.body.bars));
    parts.push(el("h3", {}, "Failing segments"), paretoChart("pareto-segments", answer.body.failedSegments, filter, "failedSegment"));
    parts.push(el("h3", {}, "Most frequent warnings"), paretoChart("pareto-warnings", answer.body.warnings, filter, "warning"));
  }
  replaceView(...parts);
}

// ---- Runs and sensors -----------------------------------------------------

async function showRuns(parameters) {
  const answer = await getJson("/api/runs?" + parameters.toString());
  if (shownView !== "runs") return;
  if (answer.status !== 200) { replaceView(el("h2", {}, "Runs"), el("p", { "class": "error" }, answer.body.error)); return; }
  const head = el("tr", {}, ...["Started", "Station", "Method", "Serial number", "Outcome", "Failed segment"].map((t) => el("th", {}, t)));
  const rows = answer.body.runs.map((r) => el("tr", {},
    el("td", {}, el("a", { href: "#run/" + encodeURIComponent(r.id) }, localTime(r.started))), el("td", {}, r.station), el("td", {}, r.method),
    el("td", {}, r.serial ? unitLink(r.serial) : "–"), el("td", { "class": "verdict " + r.outcome }, r.outcome), el("td", {}, r.failedSegment || "")));
  replaceView(el("h2", {}, "Runs"), el("p", {}, `${answer.body.runs.length} run(s), newest first (at most ${answer.body.most}).`),
    el("table", { id: "runs-table" }, el("thead", {}, head), el("tbody", {}, ...rows)));
}

function runSection(run) {
  const facts = [["Station", run.station], ["Method", run.method], ["Outcome", run.outcome], ["Started", localTime(run.started)],
    ["Ended", localTime(run.ended)], ["Failed segment", run.failedSegment || "–"], ["Firmware before", run.firmwareBefore || "–"],
    ["Firmware after", run.firmwareAfter || "–"], ["Test status", run.testStatus]];
  const factList = el("dl", {}, ...facts.flatMap(([name, value]) => [el("dt", {}, name), el("dd", {}, value)]));
  const segmentHead = el("tr", {}, ...["Segment", "Class", "Outcome", "Seconds", "Status texts"].map((t) => el("th", {}, t)));
  const segments = run.segments.map((s) => el("tr", { "class": s.failed ? "failed" : "" }, el("td", {}, s.section + (s.postTest ? " (post-test)" : "")),
    el("td", {}, s.class), el("td", {}, s.outcome), el("td", {}, s.seconds.toFixed(2)), el("td", {}, s.statusTexts.join(" / "))));
  const variables = Object.entries(run.variables).map(([name, value]) => el("tr", {}, el("td", {}, name), el("td", {}, value)));
  return el("section", { "class": "run verdict-" + run.outcome, "data-run": run.id },
    el("h3", {}, localTime(run.started) + " — " + run.outcome + " at " + run.station), factList,
    el("h4", {}, "Warnings"), run.warnings.length ? el("ul", { "class": "warnings" }, ...run.warnings.map((w) => el("li", {}, w))) : el("p", {}, "none"),
    el("h4", {}, "Segments"), el("table", { "class": "segments" }, el("thead", {}, segmentHead), el("tbody", {}, ...segments)),
    el("h4", {}, "Variables"), el("table", { "class": "variables" }, el("tbody", {}, ...variables)));
}

function unitForm(serial) {
  const input = el("input", { name: "serial", id: "unit-serial", type: "search", value: serial, placeholder: "serial number" });
  const form = el("form", { id: "unit-form" }, el("label", {}, "Serial number ", input), el("button", { type: "submit" }, "Find"));
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    if (input.value.trim()) location.hash = "#unit/" + encodeURIComponent(input.value.trim());
  });
  return form;
}

async function showUnit(serial) {
  if (!serial) { replaceView(el("h2", {}, "A sensor"), unitForm("")); return; }
  const answer = await getJson("/api/units/" + encodeURIComponent(serial));
  if (shownView !== "unit") return;
  const parts = [el("h2", {}, "A sensor"), unitForm(serial)];
  if (answer.status !== 200) parts.push(el("p", { "class": "error", id: "unit-error" }, answer.body.error));
  else parts.push(el("p", { id: "unit-summary" }, `${answer.body.runs.length} run(s) of ${answer.body.serial}, newest first`), ...answer.body.runs.map(runSection));
  replaceView(...parts);
}

async function showRun(id) {
  const answer = await getJson("/api/runs/" + encodeURIComponent(id));
  if (shownView !== "run") return;
  if (answer.status !== 200) replaceView(el("h2", {}, "Run"), el("p", { "class": "error" }, answer.body.error));
  else replaceView(el("h2", {}, "Run of ", unitLink(answer.body.serial)), runSection(answer.body));
}

// ---- Navigation -----------------------------------------------------------

function route() {
  clearTimeout(pollTimer);
  const hash = location.hash.slice(1) || "line";
  const [path, query] = hash.split("?");
  const parameters = new URLSearchParams(query || "");
  const [view, ...rest] = path.split("/");
  const key = decodeURIComponent(rest.join("/"));
  shownView = view;
  for (const link of document.querySelectorAll("nav a")) link.classList.toggle("current", link.id === "nav-" + view);
  showStatus("");
  const shown = view === "yield" ? showYield(parameters) : view === "runs" ? showRuns(parameters) : view === "unit" ? showUnit(key)
    : view === "run" ? showRun(key) : (shownView = "line", showLine());
  shown.catch((error) => replaceView(el("p", { "class": "error" }, "the server did not answer: " + error.message)));
}

window.addEventListener("hashchange", route);
route();

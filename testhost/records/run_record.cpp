/*
 * Builds the record of one specimen run from the runner's result and context, and converts records
 * to and from the JSON spool form. makeRunRecord decides the outcome, the serial number and the
 * first failed segment. It carries the test status from segment to segment so that segmentFailed
 * sees each segment's value from before it ran. recordJson and segmentJson write the object that
 * recordFromJson reads back. recordFromJson reads through FieldReader, which keeps the first type
 * error of the top-level object and its variable and segment parts, and then checks the id and the
 * outcome.
 */
#include "run_record.h"

#include <QDateTime>
#include <QJsonArray>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <random>

namespace host {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QJsonValue optionalText(const std::optional<std::string>& value) {
    return value ? QJsonValue(text(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonArray texts(const std::vector<std::string>& list) {
    QJsonArray array;
    for (const std::string& s : list) array.append(text(s));
    return array;
}

std::optional<std::string> nonEmpty(const std::string& value) {
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

// A number goes through numberText, so every variable is stored as text; makeRunRecord keeps the
// original type in the variable's text flag.
std::string variableText(const VariableValue& value) {
    if (const auto* number = std::get_if<double>(&value)) return numberText(*number);
    return std::get<std::string>(value);
}

// Reads the fields of a spool object, remembering the first that is wrong.
class FieldReader {
public:
    // `where` prefixes field names in messages: with "variables." a bad name gives
    // "\"variables.name\" is not a text".
    explicit FieldReader(const QJsonObject& object, std::string where = {})
        : object_(object), where_(std::move(where)) {}

    // On a wrong type it records the error but still returns a value (an empty string for a
    // non-string). Reading therefore goes on, and the caller checks error() once at the end.
    std::string text(const char* name) {
        const QJsonValue value = object_[name];
        if (!value.isString()) fail(name, "is not a text");
        return value.toString().toStdString();
    }
    // Only an explicit null gives nullopt. A missing key is undefined rather than null, so it
    // falls through to text() and is reported as not a text.
    std::optional<std::string> optionalText(const char* name) {
        const QJsonValue value = object_[name];
        if (value.isNull()) return std::nullopt;
        return text(name);
    }
    double number(const char* name) {
        const QJsonValue value = object_[name];
        if (!value.isDouble()) fail(name, "is not a number");
        return value.toDouble();
    }
    bool flag(const char* name) {
        const QJsonValue value = object_[name];
        if (!value.isBool()) fail(name, "is not true or false");
        return value.toBool();
    }
    QJsonArray array(const char* name) {
        const QJsonValue value = object_[name];
        if (!value.isArray()) fail(name, "is not an array");
        return value.toArray();
    }
    // A non-string element is reported, yet its empty text is still pushed, so the vector keeps
    // the array's length.
    std::vector<std::string> texts(const char* name) {
        std::vector<std::string> out;
        for (const QJsonValue& value : array(name)) {
            if (!value.isString()) fail(name, "holds something that is not a text");
            out.push_back(value.toString().toStdString());
        }
        return out;
    }
    QJsonObject object(const QJsonValue& value, const char* name) {
        if (!value.isObject()) fail(name, "holds something that is not an object");
        return value.toObject();
    }
    // Keeps only the first failure, so the message names the earliest bad field in the order the
    // fields were read.
    void fail(const char* name, const char* what) {
        if (error_.empty()) error_ = "\"" + where_ + name + "\" " + what;
    }
    // Takes over the first error of a reader of a part of this object.
    void adopt(const FieldReader& part) {
        // An earlier error of this reader wins over the part's error.
        if (error_.empty()) error_ = part.error_;
    }
    const std::string& error() const { return error_; }

private:
    QJsonObject object_;
    std::string where_;
    std::string error_;
};

}  // namespace

// A NotRun segment never fails, whatever its warnings. Example: a status of 0 before and 3 after
// fails the segment. A status of 2 before and 3 after does not fail it on that ground alone.
bool segmentFailed(const testkit::SegmentRecord& segment, double testStatusBefore) {
    using testkit::SegmentOutcome;
    if (segment.outcome == SegmentOutcome::NotRun) return false;
    return segment.warningsAdded > 0 || (testStatusBefore == 0.0 && segment.testStatusAfter != 0.0) ||
           segment.outcome == SegmentOutcome::PostTest || segment.outcome == SegmentOutcome::Stopped;
}

// Without a precision, to_chars writes the shortest text that reads back to the same double. If it
// reports an error, the result is the text "nan".
std::string numberText(double value) {
    char out[32];
    const auto [end, error] = std::to_chars(out, out + sizeof out, value);
    return error == std::errc() ? std::string(out, end) : std::string("nan");
}

std::string utcTimestamp() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// Keeps only the digit characters of the start text, then appends '-' and the generator's 64-bit
// value as 16 zero-padded lowercase hex digits. Each thread seeds its own generator once from
// random_device, so threads do not share generator state.
std::string newRunRecordId(const std::string& started) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string digits;
    for (char c : started)
        if (c >= '0' && c <= '9') digits += c;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%016" PRIx64, static_cast<std::uint64_t>(random()));
    return digits + suffix;
}

RunRecord makeRunRecord(const SpecimenResult& result, const RunContext& context, bool interrupted,
                        std::string started, std::string ended) {
    RunRecord record;
    record.id = newRunRecordId(started);
    record.station = context.station;
    record.methodName = context.methodName;
    record.methodFile = context.methodFile;
    record.specimen = result.name;
    record.started = std::move(started);
    record.ended = std::move(ended);
    const bool passed = result.passed();
    // Passing outranks the interrupted flag. A specimen that did not pass is "interrupted" if the
    // run was cut short, else "failed".
    record.outcome = passed ? kOutcomePassed : interrupted ? kOutcomeInterrupted : kOutcomeFailed;
    record.testStatus = result.testStatus;
    record.firmwareBefore = nonEmpty(result.firmwareBefore);
    record.firmwareAfter = nonEmpty(result.firmwareAfter);
    record.warnings = result.warnings;
    // Every variable is copied. The serial number is the text of the entry named
    // context.serialVariable; an empty text leaves it unset, and a later entry with that name
    // replaces an earlier one.
    for (const auto& [name, value] : result.variables) {
        record.variables.push_back({name, std::holds_alternative<std::string>(value), variableText(value)});
        if (name == context.serialVariable) record.serialNumber = nonEmpty(variableText(value));
    }
    // Starts at 0 and holds the status after the last segment that ran, so each segment is judged
    // against the value before it. Example: statuses after the segments of 0, 0 and 4 make the
    // third segment the one that turned it from 0.
    double testStatus = 0.0;
    for (const testkit::SegmentRecord& segment : result.segments) {
        // An interrupted run is no verdict on the sensor: none of its
        // segments failed it (the one cut short is "stopped").
        const bool failed = !passed && !interrupted && segmentFailed(segment, testStatus);
        if (segment.outcome != testkit::SegmentOutcome::NotRun) testStatus = segment.testStatusAfter;
        // Every segment's failed flag is stored, but only the first failed segment's section
        // becomes failedSegment.
        if (failed && !record.failedSegment) record.failedSegment = segment.section;
        record.segments.push_back({segment.section, segment.className, segment.postTest,
                                   testkit::outcomeText(segment.outcome), failed, segment.seconds,
                                   segment.statusTexts});
    }
    return record;
}

// The keys written here must be exactly those that recordFromJson reads. "serial" and the other
// optional fields are null when unknown, which recordFromJson turns back into nullopt.
QJsonObject recordJson(const RunRecord& record) {
    QJsonObject object;
    object["id"] = text(record.id);
    object["station"] = text(record.station);
    object["method"] = text(record.methodName);
    object["methodFile"] = text(record.methodFile);
    object["specimen"] = text(record.specimen);
    object["started"] = text(record.started);
    object["ended"] = text(record.ended);
    object["outcome"] = text(record.outcome);
    object["testStatus"] = record.testStatus;
    object["serial"] = optionalText(record.serialNumber);
    object["firmwareBefore"] = optionalText(record.firmwareBefore);
    object["firmwareAfter"] = optionalText(record.firmwareAfter);
    object["failedSegment"] = optionalText(record.failedSegment);
    object["warnings"] = texts(record.warnings);
    QJsonArray variables;
    for (const RunRecordVariable& variable : record.variables)
        variables.append(QJsonObject{{"name", text(variable.name)}, {"text", variable.text}, {"value", text(variable.value)}});
    object["variables"] = variables;
    QJsonArray segments;
    for (const RunRecordSegment& segment : record.segments) segments.append(segmentJson(segment));
    object["segments"] = segments;
    return object;
}

QJsonObject segmentJson(const RunRecordSegment& segment) {
    return QJsonObject{{"section", text(segment.section)},
                       {"class", text(segment.className)},
                       {"postTest", segment.postTest},
                       {"outcome", text(segment.outcome)},
                       {"failed", segment.failed},
                       {"seconds", segment.seconds},
                       {"statusTexts", texts(segment.statusTexts)}};
}

// Reads every field before looking at the error, so the message names the first wrong field in
// read order. A record whose types are all right is then rejected if its id is empty or its
// outcome is not one of the three constants.
std::variant<RunRecord, std::string> recordFromJson(const QJsonObject& object) {
    FieldReader read(object);
    RunRecord record;
    record.id = read.text("id");
    record.station = read.text("station");
    record.methodName = read.text("method");
    record.methodFile = read.text("methodFile");
    record.specimen = read.text("specimen");
    record.started = read.text("started");
    record.ended = read.text("ended");
    record.outcome = read.text("outcome");
    record.testStatus = read.number("testStatus");
    record.serialNumber = read.optionalText("serial");
    record.firmwareBefore = read.optionalText("firmwareBefore");
    record.firmwareAfter = read.optionalText("firmwareAfter");
    record.failedSegment = read.optionalText("failedSegment");
    record.warnings = read.texts("warnings");
    for (const QJsonValue& value : read.array("variables")) {
        // A non-object element records an error on the parent first, and its empty object then
        // fails every field under the "variables." prefix. adopt keeps the parent's earlier
        // message.
        FieldReader variable(read.object(value, "variables"), "variables.");
        record.variables.push_back({variable.text("name"), variable.flag("text"), variable.text("value")});
        read.adopt(variable);
    }
    for (const QJsonValue& value : read.array("segments")) {
        FieldReader segment(read.object(value, "segments"), "segments.");
        record.segments.push_back({segment.text("section"), segment.text("class"), segment.flag("postTest"),
                                   segment.text("outcome"), segment.flag("failed"), segment.number("seconds"),
                                   segment.texts("statusTexts")});
        read.adopt(segment);
    }
    if (!read.error().empty()) return read.error();
    // An empty id passes the type checks, so it is rejected separately here.
    if (record.id.empty()) return std::string("\"id\" is empty");
    if (record.outcome != kOutcomePassed && record.outcome != kOutcomeFailed && record.outcome != kOutcomeInterrupted)
        return "\"outcome\" is '" + record.outcome + "', not passed, failed or interrupted";
    return record;
}

}  // namespace host

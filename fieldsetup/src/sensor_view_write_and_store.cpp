// The Apply of the views that write parameters: one write-and-store
// sequence driven through the view's request helpers.
#include "language/string_ids.h"
#include "sensor_view.h"
#include "sensorlink/outcome_text.h"
#include "uikit/string_resources.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

using Kind = sensorlink::WriteAndStoreOutcome::Kind;

// "After the store the sensor holds other values than those written in 2 of
// 9 fields: field 0x0D (Start Pos - Chan 2): written 0x0000C350, sensor
// 0x00000000; field ..."
std::string notTakenText(const sensorlink::WriteAndStoreOutcome& outcome) {
    std::string text = "After the store " +
                       sensorlink::differencesHeadline("those written", outcome.notTaken.size(), outcome.fieldsCompared) +
                       ":";
    for (std::size_t i = 0; i < outcome.notTaken.size(); ++i)
        text += (i == 0 ? " " : "; ") + sensorlink::fieldDifferenceText(outcome.notTaken[i], "written");
    return text;
}

}  // namespace

void SensorView::startWriteAndStore(std::vector<sensorlink::FieldWrite> writes) {
    writeAndStore_.emplace(std::move(writes), sensorlink::ReadBack::Compare, sensorlink::bringOnlineFor(*device));
    if (const auto request = writeAndStore_->next()) submit(*request);
}

std::optional<sensorlink::WriteAndStoreOutcome> SensorView::takeWriteAndStoreResult(int result) {
    if (!writeAndStore_) return std::nullopt;
    if (const auto request = writeAndStore_->next()) {
        // The whole result: its verdict tells a sensor that did not hear the
        // request from one that refused it, its outcome a request the device
        // never served.
        sensorlink::RequestResult taken = lastResult_;
        taken.result = result;
        // A read's value is in the device's field table once it is done.
        taken.value = getField(request->field);
        writeAndStore_->take(taken);
    }
    if (const auto request = writeAndStore_->next()) {
        submit(*request);
        return std::nullopt;
    }
    return writeAndStore_->outcome();
}

int SensorView::finishWriteAndStore(const sensorlink::WriteAndStoreOutcome& outcome, bool reconnectAfterFailedField) {
    postBusy(0);
    if (outcome.stored()) markParametersWritten();
    switch (outcome.kind) {
        case Kind::Stored:
            statusText = "Apply " + sensorlink::writeAndStoreOutcomeText(outcome);
            sequenceSucceeded();
            return 1;
        case Kind::NotOnline:
            statusText = uikit::formatString(text::kErrorWritingField, outcome.field);
            requestReconnect();
            return 0;
        case Kind::WriteFailed:
            statusText = uikit::formatString(text::kErrorWritingField, outcome.field);
            if (reconnectAfterFailedField) requestReconnect();
            return 0;
        case Kind::StoreFailed:
            statusText = uikit::formatString(text::kErrorWritingField, outcome.field);
            requestReconnect();
            return 0;
        case Kind::ReadBackFailed:
            statusText = uikit::formatString(text::kErrorReadingField, outcome.field) +
                         " - the values were written and stored, but could not be read back";
            if (reconnectAfterFailedField) requestReconnect();
            return 0;
        case Kind::NotConfirmed:
            statusText = "Apply " + sensorlink::writeAndStoreOutcomeText(outcome);
            return 0;
        case Kind::NotTaken:
            // The line works: the sensor answered every request. What it
            // kept stays named until the next successful action.
            statusText = notTakenText(outcome);
            return 0;
    }
    return 0;
}

}  // namespace fieldsetup

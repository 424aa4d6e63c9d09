#include "write_and_store.h"

#include "exchange_failure.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/outcome_text.h"

namespace tavrix {

using Kind = sensorlink::WriteAndStoreOutcome::Kind;

sensorlink::WriteAndStoreOutcome writeAndStore(SensorSession& session, std::vector<sensorlink::FieldWrite> writes,
                                               bool readBack) {
    sensorlink::WriteAndStoreSequence sequence(std::move(writes),
                                               readBack ? sensorlink::ReadBack::Compare : sensorlink::ReadBack::Skip,
                                               sensorlink::bringOnlineFor(session.device()));
    while (const auto request = sequence.next()) sequence.take(session.run(*request));
    return sequence.outcome();
}

void reportExchangeFailureLine(std::ostream& err, Exchange exchange, uint8_t field, const std::string& failure) {
    reportExchangeFailure(err, exchange == Exchange::Read ? "reading" : "writing", field, failure);
}

ExitCode reportWriteAndStore(const sensorlink::WriteAndStoreOutcome& outcome, const std::string& command,
                             const SensorSession& session, std::ostream& err, const ExchangeFailureLine& failureLine) {
    const auto failed = [&](Exchange exchange, const char* consequence) {
        failureLine(err, exchange, outcome.field, session.failureOf(outcome.failure));
        err << "tavrix: " << command << consequence << "\n";
        return kExitExchangeFailed;
    };
    // A store that got no valid answer may still have happened: only a
    // refusal says that it did not.
    const bool storeRefused = outcome.failure.outcome == sensorlink::RequestOutcome::Done &&
                              outcome.failure.verdict == sensorlink::ReplyVerdict::Refused && !session.lineLost();
    const char* const storeFailed =
        storeRefused ? " failed: the fields were written, but the sensor refused to store them in the EEPROM user "
                       "space"
                     : " failed: the fields were written, but their store in the EEPROM user space was not confirmed "
                       "(they may or may not be stored)";
    switch (outcome.kind) {
        case Kind::Stored: return kExitSuccess;
        case Kind::WriteFailed:
            // A store among the writes is a store all the same.
            if (outcome.field == sensorlink::field::kSaveUserSpace) return failed(Exchange::Write, storeFailed);
            return failed(Exchange::Write,
                          " stopped: the fields before it were written but not stored in the EEPROM user space "
                          "(no write to field 0x44)");
        case Kind::StoreFailed: return failed(Exchange::Write, storeFailed);
        case Kind::NotOnline:
            return failed(Exchange::Write, " stopped: the sensor could not be brought online; nothing was written");
        case Kind::ReadBackFailed:
            return failed(Exchange::Read,
                          ": the fields were written and stored, but could not be read back to verify them");
        case Kind::NotConfirmed:
            err << "tavrix: " << command << " " << sensorlink::writeAndStoreOutcomeText(outcome) << "\n";
            return kExitExchangeFailed;
        case Kind::NotTaken:
            reportDifferences(err, "after the store", "those written", outcome.notTaken, outcome.fieldsCompared,
                              "written");
            return kExitExchangeFailed;
    }
    return kExitExchangeFailed;
}

void reportDifferences(std::ostream& err, const std::string& when, std::string_view than,
                       const std::vector<sensorlink::FieldDifference>& differences, std::size_t compared,
                       std::string_view wantedIs) {
    err << "tavrix: " << when << " " << sensorlink::differencesHeadline(than, differences.size(), compared) << ":\n";
    for (const auto& d : differences) err << "tavrix:   " << sensorlink::fieldDifferenceText(d, wantedIs) << "\n";
}

}  // namespace tavrix

/*
 * Drives a sensor-library write-and-store sequence over a session and turns its outcome into
 * messages and an exit code. writeAndStore only relays: the sequence decides each request, the
 * session runs it, and the result goes back before the next request is asked for.
 * reportWriteAndStore then words the outcome, with a first line the caller may replace, and
 * reportDifferences lists the fields whose values disagree.
 */
#include "write_and_store.h"

#include "exchange_failure.h"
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
    // Every exchange failure words its first line through failureLine, so a command can change
    // that line. The sequence's failure text follows, and it also tells whether the line was lost.
    const auto failed = [&](Exchange exchange) {
        failureLine(err, exchange, outcome.field, session.failureOf(outcome.failure));
        err << "tavrix: " << command << " " << sensorlink::writeAndStoreFailureText(outcome, session.lineLost())
            << "\n";
        return kExitExchangeFailed;
    };
    switch (outcome.kind) {
        case Kind::Stored: return kExitSuccess;
        case Kind::WriteFailed:
        case Kind::StoreFailed:
        // A device that did not come online is reported as a failed write.
        case Kind::NotOnline: return failed(Exchange::Write);
        case Kind::ReadBackFailed: return failed(Exchange::Read);
        // An unconfirmed outcome gets only the outcome's own text and no failure line.
        case Kind::NotConfirmed:
            err << "tavrix: " << command << " " << sensorlink::writeAndStoreOutcomeText(outcome) << "\n";
            return kExitExchangeFailed;
        case Kind::NotTaken:
            reportDifferences(err, "after the store", "those written", outcome.notTaken, outcome.fieldsCompared,
                              "written");
            return kExitExchangeFailed;
    }
    // Reached only for a kind value outside the listed ones.
    return kExitExchangeFailed;
}

void reportDifferences(std::ostream& err, const std::string& when, std::string_view than,
                       const std::vector<sensorlink::FieldDifference>& differences, std::size_t compared,
                       std::string_view wantedIs) {
    err << "tavrix: " << when << " " << sensorlink::differencesHeadline(than, differences.size(), compared) << ":\n";
    // One line for each differing field follows a headline that counts them against the fields
    // compared, e.g. 2 of 27.
    for (const auto& d : differences) err << "tavrix:   " << sensorlink::fieldDifferenceText(d, wantedIs) << "\n";
}

}  // namespace tavrix

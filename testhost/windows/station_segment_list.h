#pragma once
// The station window's list of the method's segments, filled in as a run
// goes: each row waiting, then running with the status text it shows, then
// passed, failed, stopped or skipped, with its seconds and its last status
// text. User-interface thread only.
#include <QTreeWidget>

#include <cstddef>
#include <string>
#include <vector>

#include "run_report.h"
#include "testkit/segment_sequencer.h"

namespace host {

class StationSegmentList : public QTreeWidget {
public:
    enum Column { kSegment, kState, kSeconds, kLastStatus };

    // One row per section: the main segments, then the post-test ones.
    StationSegmentList(const std::vector<std::string>& sections, QWidget* parent = nullptr);

    // Every row waiting, nothing from an earlier run.
    void reset();
    void segmentBegins(std::size_t index, const testkit::SegmentRecord& record);
    void segmentEnded(std::size_t index, const testkit::SegmentRecord& record);
    // A status text of the running segment.
    void statusText(const std::string& text);
    // The specimen has ended: a row that never began is skipped.
    void specimenEnded(const SpecimenResult& result);

    // The state shown in a row: "waiting", "running", "passed", "failed",
    // "stopped" or "skipped".
    std::string stateOf(int row) const;

private:
    void setState(QTreeWidgetItem* row, const char* state);

    int running_ = -1;
    // _TestStatus after the last segment that ended: a segment that turns it
    // from 0 failed the specimen.
    double testStatus_ = 0.0;
};

}  // namespace host

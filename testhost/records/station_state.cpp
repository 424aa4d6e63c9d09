#include "station_state.h"

#include "record_row.h"

namespace host {
namespace {

SQLParameter optionalValue(const std::optional<std::string>& value) { return value.value_or(std::string()); }

}  // namespace

std::optional<std::string> writeStationState(SQLConnection& connection, const StationState& state) {
    // One statement: a station that is new and one that is known alike, and
    // never a read followed by a write that another station could overtake.
    // An empty serial number or segment is stored as NULL.
    long count = 0;
    if (connection.runUpdateCommand(
            "INSERT INTO station_states (station, method_name, serial_number, segment, state, updated) "
            "VALUES (?, ?, NULLIF(?, ''), NULLIF(?, ''), ?, ?) ON CONFLICT (station) DO UPDATE SET "
            "method_name = excluded.method_name, serial_number = excluded.serial_number, "
            "segment = excluded.segment, state = excluded.state, updated = excluded.updated",
            {state.station, state.method, optionalValue(state.serialNumber), optionalValue(state.segment), state.state,
             state.updated},
            count) == 1)
        return std::nullopt;
    return connection.getErrorMessage();
}

std::variant<std::vector<StationState>, std::string> readStationStates(SQLConnection& connection) {
    auto rows = connection.openFromCommand(
        "SELECT station, method_name, serial_number, segment, state, updated FROM station_states ORDER BY station");
    if (!rows) return connection.getErrorMessage();
    std::vector<StationState> states;
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        StationState state;
        state.station = row.text("station");
        state.method = row.text("method_name");
        state.serialNumber = row.optionalText("serial_number");
        state.segment = row.optionalText("segment");
        state.state = row.text("state");
        state.updated = row.text("updated");
        if (!row.error().empty()) return row.error();
        states.push_back(std::move(state));
    }
    if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    return states;
}

}  // namespace host

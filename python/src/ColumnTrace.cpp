/*
 * Collects a run's rows into parallel columns, where one index means the same row in each. Names
 * are stored as codes into a table of distinct texts.
 */
#include "ColumnTrace.h"

#include <limits>

namespace korvan_py {

void TextColumn::Push(const std::string& text) {
    // A repeat of the previous text costs one comparison and no hashing.
    if (last_ >= 0 && texts_[static_cast<size_t>(last_)] == text) {
        codes_.Push(last_);
        return;
    }
    auto found = index_.find(text);
    if (found == index_.end()) {
        // The code is the table's size before the text is added, so the first text gets 0.
        found = index_.emplace(text, static_cast<int32_t>(texts_.size())).first;
        texts_.push_back(text);
    }
    last_ = found->second;
    codes_.Push(last_);
}

void TextColumn::Clear() {
    codes_.Clear();
    texts_.clear();
    index_.clear();
    // A code left over here would index the emptied table on the next Push.
    last_ = -1;
}

ColumnTrace::ColumnTrace() : numbers_(app::TraceNumberColumnCount()) {}

void ColumnTrace::Row(double simTime, long frame, size_t, const sim::VesselInfo& info,
                      const sim::FlightData& flight) {
    time_.Push(simTime);
    frame_.Push(frame);
    vessel_.Push(info.name);
    class_.Push(info.className);
    body_.Push(flight.body);
    for (size_t c = 0; c < numbers_.size(); ++c) {
        double value = 0;
        if (!app::ReadTraceNumber(c, info, flight, value)) value = std::numeric_limits<double>::quiet_NaN();
        numbers_[c].Push(value);
    }
}

void ColumnTrace::Clear() {
    time_.Clear();
    frame_.Clear();
    vessel_.Clear();
    class_.Clear();
    body_.Clear();
    for (Column<double>& c : numbers_) c.Clear();
}

}  // namespace korvan_py

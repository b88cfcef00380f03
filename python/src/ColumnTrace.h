// The trace of a run kept in memory, one growing array per column, so that
// Python reads it as NumPy arrays without a copy per row: a column hands out
// its storage as it is, and moves to a larger block when it must grow while
// arrays still look at the old one (which they keep alive).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "run/Output.h"

namespace korvan_py {

// One column's values; `data` is shared with the arrays handed out.
template <typename T>
class Column {
public:
    Column() : data_(std::make_shared<std::vector<T>>()) {}
    void Push(T value) {
        std::vector<T>& v = *data_;
        if (v.size() == v.capacity() && data_.use_count() > 1) {
            // Arrays look at this block: its rows stay where they are, and
            // the column goes on in a larger copy.
            auto grown = std::make_shared<std::vector<T>>();
            grown->reserve(v.capacity() * 2 + kFirstRoom);
            grown->assign(v.begin(), v.end());
            data_ = std::move(grown);
        }
        data_->push_back(value);
    }
    size_t Size() const { return data_->size(); }
    const std::shared_ptr<std::vector<T>>& Data() const { return data_; }
    void Clear() { data_ = std::make_shared<std::vector<T>>(); }

private:
    static constexpr size_t kFirstRoom = 1024;  // rows
    std::shared_ptr<std::vector<T>> data_;
};

// Texts that repeat row after row (vessel, class and body names) as codes
// into a table of the texts.
class TextColumn {
public:
    void Push(const std::string& text);
    const Column<int32_t>& Codes() const { return codes_; }
    const std::vector<std::string>& Texts() const { return texts_; }
    void Clear();

private:
    Column<int32_t> codes_;
    std::vector<std::string> texts_;
    std::unordered_map<std::string, int32_t> index_;
    int32_t last_ = -1;  // code of the last text pushed, looked up first
};

class ColumnTrace : public app::TraceSink {
public:
    ColumnTrace();
    void Row(double simTime, long frame, size_t place, const sim::VesselInfo& info,
             const sim::FlightData& flight) override;

    size_t Rows() const { return time_.Size(); }
    const Column<double>& Time() const { return time_; }
    const Column<int64_t>& Frame() const { return frame_; }
    const TextColumn& Vessel() const { return vessel_; }
    const TextColumn& ClassName() const { return class_; }
    const TextColumn& Body() const { return body_; }
    // The trace's one-number columns (app::TraceNumberColumnName), NaN where
    // the CSV's field is empty.
    const std::vector<Column<double>>& Numbers() const { return numbers_; }
    void Clear();

private:
    Column<double> time_;
    Column<int64_t> frame_;
    TextColumn vessel_, class_, body_;
    std::vector<Column<double>> numbers_;
};

}  // namespace korvan_py

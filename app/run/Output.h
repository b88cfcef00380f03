// What the runner tells the user: event lines on standard output, failures
// and errors on standard error, the events as JSON lines and the per-frame
// trace as CSV.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvan/Simulation.h"
#include "ReplacingFile.h"
#include "run/Trajectories.h"
#include "script/Script.h"

namespace app {

// One event as a readable line, e.g. "t=12.34 KV1 hud: EVA OK - Ann left the ship".
std::string FormatEvent(const sim::Event& event);

// A text as one CSV field (quoted when it holds a separator or a quote).
std::string CsvField(const std::string& text);

// The trace's header row (without line end).
std::string TraceHeader();
// The value of a trace column that holds one number ("altitude_m", "vy"...).
enum class TraceValue {
    Number,   // `value` holds it
    Empty,    // the column means nothing for this vessel now (its field is empty)
    Unknown,  // no such column
};
TraceValue ReadTraceColumn(const sim::VesselInfo& info, const sim::FlightData& flight, const std::string& column,
                           double& value);
// The same columns by place, in the trace's order ("x" first, "period_s"
// last): their count, the name of one, and its value (false: the field is
// empty for this vessel now). For readers that take every column each row.
size_t TraceNumberColumnCount();
const char* TraceNumberColumnName(size_t column);
bool ReadTraceNumber(size_t column, const sim::VesselInfo& info, const sim::FlightData& flight, double& value);

// One trace row (without line end) for a vessel's state and flight data.
std::string TraceRow(double simTime, long frame, const sim::VesselInfo& info, const sim::FlightData& flight);

// Writes trace rows into a text that keeps its room. Most numbers of a trace
// repeat from frame to frame (thrust limits, levels, the states of parts at
// rest, vessels standing still), so their texts are remembered instead of
// formatted again.
class TraceRows {
public:
    TraceRows();
    // Appends the row of TraceRow to out.
    void Append(std::string& out, double simTime, long frame, const sim::VesselInfo& info,
                const sim::FlightData& flight);
    // The same for the vessel at a place of the vessel list, with the
    // line's end, remembered for Repeat.
    void Append(std::string& out, double simTime, long frame, const sim::VesselInfo& info,
                const sim::FlightData& flight, size_t place);
    // True when the vessel at `place` shows what the last row of that place
    // showed, so that Repeat writes its row (a vessel standing still in the
    // flat world changes only in time and frame). A vessel at a body never
    // repeats: its place on the body changes with time alone.
    bool Unchanged(const sim::VesselInfo& info, size_t place) const;
    // The record of the vessel last written at `place`, for
    // Simulation::InfoAt to refill in place and say whether it changed;
    // Append takes it back without a copy.
    sim::VesselInfo& Record(size_t place);
    // True when the row of `place` can be repeated after its record was
    // refilled: nothing changed, a row was written and it is not at a body.
    bool Repeats(size_t place, bool changed) const;
    // Appends the last row of `place` (with its line's end) at a new time
    // and frame.
    void Repeat(std::string& out, double simTime, long frame, size_t place);

private:
    static const size_t kNumberText = 32;  // room of one number's text
    struct Number {
        uint64_t bits = 0;    // the value's bits
        uint32_t length = 0;  // of text
        bool used = false;
        char text[kNumberText];
    };
    // Writes the value's text at `at` (which has kNumberText bytes of room)
    // and returns the end of the text.
    char* PutNumber(char* at, double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Number& n = numbers_[(bits * 0x9E3779B97F4A7C15ull) >> 54 & (numbers_.size() - 1)];
        if (!n.used || n.bits != bits) Format(n, value, bits);
        std::memcpy(at, n.text, kNumberText);
        return at + n.length;
    }
    static void Format(Number& n, double value, uint64_t bits);
    // Writes a text as a CSV field at `at` (room: twice its length and two).
    static char* PutText(char* at, const std::string& text);

    void Start(double simTime, long frame);
    // Appends the row after time and frame.
    void AppendState(std::string& out, const sim::VesselInfo& info, const sim::FlightData& flight);

    // Copies what a row shows.
    static void Remember(sim::VesselInfo& r, const sim::VesselInfo& info);
    struct Remembered {
        sim::VesselInfo info;
        std::string state;  // the row after time and frame, and its line's end
    };
    std::vector<Remembered> places_;
    std::vector<Number> numbers_;
    // Time and frame of the last row, formatted.
    double simTime_ = 0;
    long frame_ = -1;
    std::string start_;
};

// How often the trace writes its rows: every frame, every N frames or every
// S seconds of simulation time (the first frame always).
struct TraceEvery {
    long frames = 1;     // 0 when seconds are given
    double seconds = 0;  // s; 0 when frames are given
};
// Reads "N" (frames, a whole number of at least 1) or "Ss" (seconds of
// simulation time, e.g. "0.5s"). False with a message naming the text.
bool ParseTraceEvery(const std::string& text, TraceEvery& every, std::string& error);

// Receives the trace's rows when they are due, as the file would (a program
// that keeps them in memory instead of reading the CSV back).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // One vessel's row of the frame just run; `place` is its place in the
    // vessel list.
    virtual void Row(double simTime, long frame, size_t place, const sim::VesselInfo& info,
                     const sim::FlightData& flight) = 0;
};

// The message of an expectation that did not hold, as the runner prints it:
// "FILE:LINE: expect hud failed at t=1.00: expected ..., found ...".
std::string ExpectFailedMessage(const Command& command, const std::string& expected, const std::string& found,
                                double simTime);
// The flight events' kinds, as the event file and `until` name them.
const char* const kFlightEventKinds[] = {"liftoff",  "touchdown", "crash", "body",
                                         "apoapsis", "periapsis", "air",   "air-exit"};

class Output {
public:
    explicit Output(bool quiet) : quiet_(quiet) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Opens the optional files (absolute paths; empty: not wanted). False with
    // a message when one cannot be written. They are written beside the files
    // they replace and take their places at Finish: until then, and when
    // anything fails, files of those names stay as they were.
    bool OpenEvents(const std::string& path, std::string& error);
    bool OpenTrace(const std::string& path, std::string& error);
    // run --oem and --czml: the vessels' states at every traced frame (as
    // the trace thins them), written as CCSDS OEM and CZML at Finish.
    bool OpenTrajectories(const std::string& oemPath, const std::string& czmlPath, std::string& error);
    void SetTraceEvery(const TraceEvery& every) { traceEvery_ = every; }
    // Also hands the trace's rows to `sink` (not owned; null: none).
    void SetTraceSink(TraceSink* sink) { traceSink_ = sink; }
    // Also hands every event, as its JSON line (without line end), to `listener`.
    void SetEventListener(std::function<void(const std::string& json)> listener) {
        eventListener_ = std::move(listener);
    }
    // Puts the event and trace files in place. False with a message for each
    // that could not be written (its old file is left as it was).
    bool Finish(std::string& error);

    // An event of the simulation. A touchdown faster than the crash limit of
    // the vessel's class (the class named by SetClassOf) is followed by a
    // "crash" event.
    void Event(const sim::Event& event);
    // How the class of a vessel is found, for the crash limit.
    void SetClassOf(std::function<std::string(const std::string& vessel)> classOf) { classOf_ = std::move(classOf); }
    // How a vessel's flight figures are read, for a touchdown's speeds.
    void SetFlightOf(std::function<bool(const std::string& vessel, sim::FlightData& flight)> flightOf) {
        flightOf_ = std::move(flightOf);
    }
    // Called with every event written, the host's and the crash events.
    void SetListener(std::function<void(const sim::Event&)> listener) { listener_ = std::move(listener); }
    // Flight events of that kind ("touchdown", "crash"...) a vessel has had.
    long FlightEventCount(const std::string& kind, const std::string& vessel) const;
    // An expectation that did not hold.
    void ExpectFailed(const Command& command, const std::string& expected, const std::string& found, double simTime,
                      long frame);
    // An error that ends the run.
    void Error(const std::string& message, double simTime, long frame);
    // The run was stopped from outside (Ctrl+C, a kill).
    void Stopped(const std::string& message, double simTime, long frame);
    // One row per vessel for the frame just run, when the trace is due.
    void Trace(const sim::Simulation& sim);
    // Where each vessel stands at the end of the run, one line each.
    void FinalState(const sim::Simulation& sim);
    // The closing line: how many expectations ran and how many failed; none
    // for a run without expectations.
    void Summary(int expectations, int failed);

private:
    // A line on standard error and an event of that kind.
    void Report(const char* kind, const std::string& message, double simTime, long frame);

    bool quiet_;
    platform::ReplacingFile events_;
    platform::ReplacingFile trace_;
    platform::ReplacingFile oem_, czml_;
    std::unique_ptr<TrajectoryRecorder> trajectories_;  // while oem_ or czml_ is open
    TraceSink* traceSink_ = nullptr;
    std::function<void(const std::string&)> eventListener_;
    // Reused by every frame of the trace.
    sim::FlightData traceFlight_;
    TraceEvery traceEvery_;
    double nextTraceTime_ = 0;  // s, with traceEvery_.seconds
    TraceRows traceRows_;
    std::string traceText_;
    std::function<std::string(const std::string&)> classOf_;
    std::function<bool(const std::string&, sim::FlightData&)> flightOf_;
    std::function<void(const sim::Event&)> listener_;
    std::map<std::pair<std::string, std::string>, long> flightEvents_;  // (kind, vessel) -> count
};

}  // namespace app

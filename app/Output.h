// What the runner tells the user: event lines on standard output, failures
// and errors on standard error, the events as JSON lines and the per-frame
// trace as CSV.
#pragma once

#include <fstream>
#include <string>

#include "Script.h"
#include "Simulation.h"

namespace app {

// One event as a readable line, e.g. "t=12.34 KV1 hud: EVA OK - Ann left the ship".
std::string FormatEvent(const sim::Event& event);

// A text as one CSV field (quoted when it holds a separator or a quote).
std::string CsvField(const std::string& text);

// The trace's header row (without line end).
std::string TraceHeader();
// One trace row (without line end) for a vessel's state.
std::string TraceRow(double simTime, long frame, const sim::VesselInfo& info);

class Output {
public:
    explicit Output(bool quiet) : quiet_(quiet) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Opens the optional files (absolute paths; empty: not wanted). False with
    // a message when one cannot be written.
    bool OpenEvents(const std::string& path, std::string& error);
    bool OpenTrace(const std::string& path, std::string& error);

    // An event of the simulation.
    void Event(const sim::Event& event);
    // An expectation that did not hold.
    void ExpectFailed(const Command& command, const std::string& expected, const std::string& found, double simTime,
                      long frame);
    // An error that ends the run.
    void Error(const std::string& message, double simTime, long frame);
    // One row per vessel for the frame just run.
    void Trace(const sim::Simulation& sim);
    // Where each vessel stands at the end of the run, one line each.
    void FinalState(const sim::Simulation& sim);
    // The closing line: how many expectations ran and how many failed.
    void Summary(int expectations, int failed);

private:
    bool quiet_;
    std::ofstream events_;
    std::ofstream trace_;
};

}  // namespace app

// korvan-sim's command lines: the options of `run`, and what several
// commands share (Options.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace app {

// The command line of `korvan-sim run`. Paths are as the user wrote them,
// relative to the folder the runner was started in.
struct RunOptions {
    std::string scenario;    // empty: the built-in default scenario
    // A scenario given as its text instead of a file (programs that drive
    // the runner in process); read as the file `scenarioTextName`.
    std::optional<std::string> scenarioText;
    std::string scenarioTextName = "<scenario text>";
    std::string script;      // empty: run kDefaultRunSeconds; "-": standard input
    std::string root;        // empty: a fresh temporary folder, removed at exit
    std::string modulesDir;  // empty: the host's built-in modules folder
    double dt = 0.02;        // s
    int hudHeight = 768;     // pixels
    uint64_t seed = 1;
    std::string save;        // scenario written at the end of the run
    std::string trace;       // CSV, one row per vessel per frame
    std::string oem;         // CCSDS OEM (KVN) of the vessels' states at the traced frames
    std::string czml;        // CZML of the same
    std::string events;      // JSON lines, one object per event
    bool quiet = false;      // no event lines on standard output
    std::string until;       // the run ends once this condition holds
    std::string traceEvery;  // "N" frames or "Ss" seconds between trace rows; empty: every frame
    std::string junit;       // JUnit XML report of the expectations
    bool junitUnflushed = false;  // the report is left to the caller to flush to the disk
    std::vector<std::string> collect;  // "QUANTITY(VESSEL)": final values kept in the report
};

// Simulation time run when no script is given, s.
constexpr double kDefaultRunSeconds = 10.0;

// Parses the command line. Returns true with `options` filled when a run is
// asked for; otherwise false with the exit status to end with (0 after
// --help, kExitError after a usage error, whose message has been printed).
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& options, int& exitStatus);

// --dt, --hud-height and --seed, read as decimal numbers and checked against
// their ranges (a step that advances time, 1..16384 pixels, 64 bits) before
// CLI11 converts them.
void AddNumberOptions(CLI::App& app, RunOptions& options);

// Parses the command line; on --help or a parse error prints what CLI11
// says, sets exitStatus (0 for help, 2 for an error) and returns false.
bool ParseOrExit(CLI::App& app, int argc, const char* const* argv, int& exitStatus);

}  // namespace app

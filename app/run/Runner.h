// korvan-sim's run: its options, the state a running script keeps, and the
// operations that carry out commands and check expectations.
#pragma once

#include <cstdint>
#include <string>

#include "Condition.h"
#include "Script.h"
#include "korvan/Simulation.h"

namespace app {

class Output;

// Exit statuses of the runner.
enum ExitStatus {
    kExitOk = 0,          // the run ended and every expectation held
    kExitExpectFailed = 1,
    kExitError = 2,       // bad usage, unreadable file, script error
};

// The command line of `korvan-sim run`. Paths are as the user wrote them,
// relative to the folder the runner was started in.
struct RunOptions {
    std::string scenario;    // empty: the built-in default scenario
    std::string script;      // empty: run kDefaultRunSeconds; "-": standard input
    std::string root;        // empty: a fresh temporary folder, removed at exit
    std::string modulesDir;  // empty: the host's built-in modules folder
    double dt = 0.02;        // s
    int hudHeight = 768;     // pixels
    uint64_t seed = 1;
    std::string save;        // scenario written at the end of the run
    std::string trace;       // CSV, one row per vessel per frame
    std::string events;      // JSON lines, one object per event
    bool quiet = false;      // no event lines on standard output
    std::string until;       // the run ends once this condition holds
    std::string traceEvery;  // "N" frames or "Ss" seconds between trace rows; empty: every frame
};

// Simulation time run when no script is given, s.
constexpr double kDefaultRunSeconds = 10.0;

// Parses the command line. Returns true with `options` filled when a run is
// asked for; otherwise false with the exit status to end with (0 after
// --help, kExitError after a usage error, whose message has been printed).
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& options, int& exitStatus);

// What a running script works with and keeps between commands.
struct RunContext {
    sim::Simulation& sim;
    Output& output;
    std::string startDir;  // absolute: where the runner was started
    bool keyPressed = false;
    int lastKeyResult = 0;  // result of the last key-down event
    // run --until: checked after every frame; once it holds the run stops.
    bool stopWhenSet = false;
    Condition stopWhen{};
    bool stopped = false;
    // An `until` (or, with timedOutByOption, run --until) that timed out:
    // the run fails (exit status 1) with this.
    std::string timedOut{};
    bool timedOutByOption = false;
};

// Outcome of one expectation.
struct ExpectResult {
    bool held = false;
    std::string expected;  // what the line asked for
    std::string found;     // what was there
};

// One frame of the simulation, traced. False with `error` when the step
// would not advance the simulation time.
bool StepFrame(RunContext& ctx, std::string& error);
// The frames `run SECONDS` takes at step dt: SECONDS/dt, up to the next
// whole frame, a whole multiple of the step counting exactly.
int64_t FramesFor(double seconds, double dt);
// FramesFor(seconds, dt) frames (fewer when the run is stopped); false as
// StepFrame.
bool RunFor(RunContext& ctx, double seconds, std::string& error);

// Frames until the condition holds; false with `error` when it cannot be
// read (unknown vessel, no value) or, with ctx.timedOut set too, when its
// timeout passed first. True also when run --until stopped the run.
bool RunUntilHolds(RunContext& ctx, const Condition& condition, double start, std::string& error);

// Carries out an action command. False with `error` when it cannot be done
// (unknown vessel, no input box, unwritable file...): the run stops there.
bool ExecuteCommand(const Command& command, RunContext& ctx, std::string& error);

// Checks an expectation against the simulation now.
ExpectResult CheckExpectation(const Command& command, RunContext& ctx);

// A path relative to the start folder (or absolute) made absolute.
std::string FromStartDir(const std::string& startDir, const std::string& path);
// A path relative to the root folder (the working folder) as the module
// would open it: backslashes and letter case mapped as the platform does.
std::string RootPath(const std::string& path);

// The whole run of `korvan-sim` with its command line; returns the exit status.
int RunMain(int argc, const char* const* argv);

}  // namespace app

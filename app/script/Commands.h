// Carrying out a script's action commands, frame by frame (Commands.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "korvan/Simulation.h"
#include "script/Condition.h"
#include "script/Script.h"

namespace app {

class Output;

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
    // Called after every frame (a program driving the run in process checks
    // for an interruption there); false with its message stops the command.
    std::function<bool(std::string& error)> afterFrame{};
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

// A path relative to the start folder (or absolute) made absolute.
std::string FromStartDir(const std::string& startDir, const std::string& path);
// A path relative to the root folder (the working folder) as the module
// would open it: backslashes and letter case mapped as the platform does.
std::string RootPath(const std::string& path);

}  // namespace app

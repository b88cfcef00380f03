// Command-line options that several korvan-sim commands share.
#pragma once

#include <CLI/CLI.hpp>

#include "Runner.h"

namespace app {

// --dt, --hud-height and --seed, read as decimal numbers and checked against
// their ranges (a step that advances time, 1..16384 pixels, 64 bits) before
// CLI11 converts them.
void AddNumberOptions(CLI::App& app, RunOptions& options);

// Parses the command line; on --help or a parse error prints what CLI11
// says, sets exitStatus (0 for help, 2 for an error) and returns false.
bool ParseOrExit(CLI::App& app, int argc, const char* const* argv, int& exitStatus);

}  // namespace app

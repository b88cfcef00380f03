// korvan-sim's run: a scenario flown by a script, or for a while without one
// (Runner.cpp).
#pragma once

namespace app {

// The whole run of `korvan-sim` with its command line; returns the exit status.
int RunMain(int argc, const char* const* argv);

}  // namespace app

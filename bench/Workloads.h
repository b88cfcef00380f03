// The fixed workloads that scripts/bench.sh runs under callgrind, and the
// figures measured without it (allocations, and wall-clock stand-ins for
// the instruction counts when valgrind is missing).
#pragma once

namespace bench {

// Frames per measurement: ten arrival-scan periods of 13 frames at the
// default 0.02 s step, so every port scans exactly ten times.
const int kMeasuredFrames = 130;

// Runs "--probe ..." or "--figures"; returns the exit status.
int RunProbe(int argc, char** argv);
int RunFigures();

}  // namespace bench

// Everything that callgrind should count runs inside this function
// (--toggle-collect=korvan_bench_region).
extern "C" void korvan_bench_region(void (*work)(void*), void* context);

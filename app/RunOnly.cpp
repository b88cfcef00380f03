// korvan-sim-run: korvan-sim's `run` alone, without the cockpit, the plots,
// the sweeps and the live server. It loads none of their libraries (the
// HTTP server with its TLS and compression, the terminal's), so it starts in
// half the time: what a sweep runs for each of its cases.
#include "run/Runner.h"

int main(int argc, char** argv) { return app::RunMain(argc, argv); }

// korvan-sim: runs scenarios of the headless host, driven by scripts, by
// hand in a terminal cockpit, and draws the traces of runs.
#include <cstring>

#include "cockpit/Cockpit.h"
#include "plot/Plot.h"
#include "run/Runner.h"
#include "sweep/Sweep.h"

#ifdef KORVAN_HAVE_SERVE
#include "serve/Serve.h"
#endif

int main(int argc, char** argv) {
#ifdef KORVAN_HAVE_COCKPIT
    if (argc > 1 && std::strcmp(argv[1], "fly") == 0) return app::FlyMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "plot") == 0) return app::PlotMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "sweep") == 0) return app::SweepMain(argc, argv);
#endif
#ifdef KORVAN_HAVE_SERVE
    if (argc > 1 && std::strcmp(argv[1], "serve") == 0) return app::ServeMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "view") == 0) return app::ViewMain(argc, argv);
#endif
    return app::RunMain(argc, argv);
}

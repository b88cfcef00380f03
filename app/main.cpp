// korvan-sim: runs scenarios of the headless host, driven by scripts.
#include "Runner.h"

int main(int argc, char** argv) { return app::RunMain(argc, argv); }

// The default callbacks of VESSEL2 and VESSEL3: what a vessel does for every
// callback that its class does not override.
#include "world/World.h"

VESSEL2::VESSEL2(OBJHANDLE h, int fmodel) : VESSEL(h, fmodel) {}

void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}

void VESSEL2::clbkSaveState(FILEHANDLE scn) { SaveDefaultState(scn); }

// Every line goes to the host's own reader.
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) ParseScenarioLineEx(line, status);
}

void VESSEL2::clbkPreStep(double, double, double) {}

void VESSEL2::clbkPostStep(double, double, double) {}

int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) { return 0; }

VESSEL3::VESSEL3(OBJHANDLE h, int fmodel) : VESSEL2(h, fmodel) {}

// The headless host has no standard HUD elements of its own to draw; it
// counts the calls, so that tests see whether a vessel's override lets the
// host draw them.
bool VESSEL3::clbkDrawHUD(int, const HUDPAINTSPEC*, oapi::Sketchpad*) {
    if (sim::World* w = sim::g_currentWorld) ++w->ui.baseHudCalls;
    return true;
}

// One frame, in a fixed order: time advances, motion advances by the step
// (the bodies are placed and turned for the new date when a vessel first
// needs them: a frame of the flat world never does), the flight events the
// motion does not tell itself are told (lift-off, apsides, leaving the air), every
// vessel's clbkPostStep runs in the order of the vessel list, then the focus
// vessel draws its HUD, then the debug line is compared with the last one
// seen. Vessels created during the frame get their callbacks from the next
// frame; vessels deleted during it are skipped and destroyed at its end.
#include "world/FlightEvents.h"
#include "world/World.h"

namespace sim {

namespace {
const int kHudMode = 1;
}  // namespace

void World::Step() {
    CallGuard guard(*this);
    const std::vector<FlightMark>& marks = TakeFlightMarks(*this);
    ++frame;
    simTime += dt;
    sysTime += dt;
    StepMotion(dt);
    EmitFlightEvents(*this, marks, dt);

    // A vessel of a plain class has no callbacks of its own (its object's
    // clbkPostStep is the empty default): the list holds the others only.
    frameList.clear();
    for (const auto& v : live)
        if (!v->plainClass) frameList.push_back(v.get());
    double mjd = Mjd();
    for (VesselRec* v : frameList)
        if (!v->deleted && v->v3) v->v3->clbkPostStep(simTime, dt, mjd);

    DrawHud();
    CheckDebugLine();
}

void World::DrawHud() {
    VesselRec* f = FocusVessel();
    ui.hud.Clear();
    if (f && f->v3) {
        HUDPAINTSPEC hps;
        hps.H = options.hudHeight;
        hps.W = options.hudHeight * 4 / 3;
        hps.CX = hps.W / 2;
        hps.CY = hps.H / 2;
        hps.Scale = hps.H / 2.0;
        hps.Markersize = hps.H / 30;
        f->v3->clbkDrawHUD(kHudMode, &hps, &ui.hud);
    }
    static const std::string kNothing;
    const std::string& now = ui.hud.drawn ? ui.hud.text : kNothing;
    if (now != ui.lastHudText) {
        ui.lastHudText = now;
        Emit("hud", f ? f->name : std::string(), ui.lastHudText);
    }
}

}  // namespace sim

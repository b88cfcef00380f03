// korvan-sim fly: a full-screen terminal cockpit. The screen and the key
// table are plain functions of the simulation, so that they can be checked
// without a terminal; Cockpit.cpp puts them on the terminal in real time.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Pilot.h"
#include "Simulation.h"

namespace app {

// What a key typed at the terminal does.
enum class Control {
    None,          // not a key of the cockpit nor of the vessel
    VesselKey,     // goes to the focus vessel: `key` holds it as scripts write it
    Quit,
    Pause,
    Faster,        // time acceleration x1 -> x10 -> x100
    Slower,
    NextFocus,
    PreviousFocus,
    MainUp,        // main engines up, or retro down while retro is on
    MainDown,      // main engines down, then retro up
    HoverUp,
    HoverDown,
    CutEngines,    // main, retro and hover to 0
    Prompt,        // type a script line
    Help,
};

struct KeyMeaning {
    Control control = Control::None;
    std::string key;  // VesselKey: "G", "shift+E", "ctrl+F12"...
};

// The meaning of a key code as the terminal library reports it (a character,
// a control character or a function-key code).
KeyMeaning TranslateTerminalKey(int code);

// Step of the thrust keys.
constexpr double kThrustStep = 0.1;

// The time accelerations the cockpit offers.
constexpr int kAccelerations[] = {1, 10, 100};

// What the cockpit shows beside the simulation itself.
struct CockpitState {
    bool paused = false;
    int acceleration = 1;
    bool help = false;
    std::string status;             // outcome of the last action, errors
    std::deque<std::string> events; // latest event lines, oldest first
    // Crew slot each vessel last reported selected ("Slot N ... Selected").
    std::map<std::string, int> selectedSlot;
    // Hyper-shape positions of the frame before, to tell a moving shape.
    std::map<std::string, double> lastHyperShape;
    std::map<std::string, double> hyperShape;
};

// Event lines kept on the screen.
constexpr size_t kEventLines = 4;

// The figures of a two-body orbit from a state relative to the body's
// centre (m, m/s) and the body's GM (m³/s²).
struct OrbitFigures {
    double eccentricity = 0;
    double periapsis = 0;  // radius, m
    double apoapsis = 0;   // radius, m; infinite on an open orbit
    double period = 0;     // s; infinite on an open orbit
};
OrbitFigures ComputeOrbit(const sim::Vec3& pos, const sim::Vec3& vel, double gm);

// Follows an event of the simulation: the event log and the selected slot.
void NoteEvent(CockpitState& state, const sim::Event& event);

// Before each drawing: what changed since the last one that the vessel does
// not tell by itself (whether the hyper shape moves).
void NoteFrame(CockpitState& state, const sim::Simulation& sim);

// The cockpit's screen as lines of text, for a terminal `width` columns wide.
std::vector<std::string> CockpitScreen(sim::Simulation& sim, const CockpitState& state, const Pilot& pilot,
                                       int width);

// The key help shown under the screen and with `?`.
std::vector<std::string> KeyHelp(bool full);

// korvan-sim fly with its command line (argv[1] is "fly"); the exit status.
int FlyMain(int argc, const char* const* argv);

}  // namespace app

// korvan-sim fly: a full-screen terminal cockpit. The screen and the key
// table are plain functions of the simulation, so that they can be checked
// without a terminal; Cockpit.cpp puts them on the terminal in real time.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cockpit/Autopilot.h"
#include "cockpit/Instruments.h"
#include "cockpit/Pilot.h"
#include "korvan/Simulation.h"

namespace app {

// What a key typed at the terminal does.
enum class Control {
    None,          // not a key of the cockpit nor of the vessel
    VesselKey,     // goes to the focus vessel: `key` holds it as scripts write it
    Quit,
    Pause,
    Faster,        // time acceleration x1 -> x10 -> ... -> x100000
    Slower,
    NextFocus,
    PreviousFocus,
    MainUp,        // main engines up, or retro down while retro is on (kThrustStep)
    MainDown,      // main engines down, then retro up
    MainUpFine,    // the same by kFineThrustStep
    MainDownFine,
    HoverUp,
    HoverDown,
    HoverUpFine,
    HoverDownFine,
    CutEngines,    // main, retro and hover to 0
    Keypad,        // a key of the numeric keypad: `key` holds "0".."9" or "/"
    NextTarget,    // the next target: a nearby vessel or a body (TargetChoices)
    OlderEvents,   // scroll the event log back
    NewerEvents,
    RcsLetters,    // letters fly the attitude thrusters instead of reaching the vessel
    Prompt,        // type a script line
    Help,
    Autopilot,     // Alt with a letter: `key` holds the letter (AutopilotOfKey)
};

struct KeyMeaning {
    Control control = Control::None;
    std::string key;  // VesselKey: "G", "shift+E", "ctrl+F12"...; Keypad: "8"
};

// Key codes the cockpit gives the numeric keypad's keys in application mode
// (the terminal library has no names of its own for most of them): digits
// 0..9, then / * - + Enter and the decimal point.
constexpr int kKeypadCodeBase = 0x7000;
const char* const kKeypadKeys = "0123456789/*-+\n.";

// The meaning of a key code as the terminal library reports it (a character,
// a control character, a function-key or keypad code). `alt`: the key came
// with Alt (after an Esc the terminal sent with it).
KeyMeaning TranslateTerminalKey(int code, bool alt = false);

// The attitude thruster group a keypad key fires, in rotation or in
// translation; null for a key that fires none. "5" is kill-rotation.
const char* KeypadGroup(char key, bool translation);
// The letter layout of the attitude thrusters (for terminals without a
// keypad, while the letters are switched to it); null for a letter of none.
const char* LetterGroup(char letter);
// The attitude hold an Alt+letter engages (Alt+v and Alt+a: the hover hold
// on vertical speed and on altitude); None for another letter.
AttitudeHold AutopilotOfKey(char letter);
// The letter that switches kill-rotation in the letter layout.
constexpr char kKillRotationLetter = 'h';

// Steps of the thrust keys.
constexpr double kThrustStep = 0.1;
constexpr double kFineThrustStep = 0.01;
// An attitude key fires its thrusters this long, s of simulation time; a
// key held down repeats and keeps them firing.
constexpr double kAttitudePulse = 0.2;

// The time accelerations the cockpit offers.
constexpr int kAccelerations[] = {1, 10, 100, 1000, 10000, 100000};

// How the cockpit paces its frames.
enum class FramePacing {
    // As the simulator does: frames at a steady rate of the wall clock,
    // each one's step the wall time since the frame before times the time
    // acceleration (a 2,000 s step at x100,000).
    Simulator,
    // The run's step kept, and as many frames a second as the acceleration
    // needs (exact, repeatable flights; the rate falls behind when the
    // machine cannot keep up).
    Fixed,
};
// Frames a second of simulator pacing, and the longest wall time one
// frame's step stands for (a stall of the machine is not flown as one step).
constexpr double kFrameRate = 50;
constexpr double kLongestFrameWall = 0.1;  // s
// The step of a frame in simulator pacing: the wall time since the frame
// before (whole milliseconds, so that a recording of a steady flight repeats
// the same step; at least one) times the acceleration.
double PacedStep(double wallSeconds, int acceleration);

// What the cockpit shows beside the simulation itself.
struct CockpitState {
    bool paused = false;
    int acceleration = 1;
    // Simulated seconds per wall second over the last measure; below the
    // acceleration when the machine cannot keep up (0: not measured yet).
    double rateReached = 0;
    bool help = false;
    bool asciiOnly = false;    // the terminal shows no more than ASCII: "deg" for the degree sign
    bool translation = false;  // keypad: translation instead of rotation
    bool rcsLetters = false;   // letters fly the attitude thrusters
    AttitudeHold attitudeHold = AttitudeHold::None;  // kill rotation is one of them
    HoverState hover;
    std::string status;             // outcome of the last action, errors
    std::deque<std::string> events; // latest event lines, oldest first
    size_t eventScroll = 0;         // event lines scrolled back from the newest
    std::string selectedNearby;     // vessel chosen in the nearby list ("" the nearest)
    Target target;                  // picked with `;` (none: the body aimed for from here)
    ForecastReading forecast;       // the coast ahead of the focus vessel
    bool promptOpen = false;        // a script line is being typed
    std::string prompt;
    // Crew slot each vessel last reported selected ("Slot N ... Selected").
    std::map<std::string, int> selectedSlot;
    // Hyper-shape positions of the frame before, to tell a moving shape.
    std::map<std::string, double> lastHyperShape;
    std::map<std::string, double> hyperShape;
};

// Event lines kept for scrolling back.
constexpr size_t kEventHistory = 500;

// Follows an event of the simulation: the event log and the selected slot.
void NoteEvent(CockpitState& state, const sim::Event& event);

// Before each drawing: what changed since the last one that the vessel does
// not tell by itself (whether the hyper shape moves).
void NoteFrame(CockpitState& state, const sim::Simulation& sim);

// The vessels near the focus vessel, nearest first, with what a pilot needs
// to close in on one: in the focus vessel's horizon (flat world: global).
struct NearbyVessel {
    std::string name, className;
    double distance = 0;      // m
    double speed = 0;         // m/s, relative
    double closingSpeed = 0;  // m/s, positive while the distance shrinks
    double bearing = 0;       // rad from north toward east (0..2π)
    bool crew = false;        // a crew vessel
    bool airlock = false;     // publishes an airlock
};
std::vector<NearbyVessel> NearbyVessels(sim::Simulation& sim, const std::string& focus);

enum class LineStyle { Plain, Bold, Warning };
struct ScreenLine {
    std::string text;
    LineStyle style = LineStyle::Plain;
};

// The cockpit's whole screen, `width` columns by `height` rows: every line
// fits the width (long ones fold), and when the rows are few the panes
// shrink; the event log takes the rows left. The key line is last.
std::vector<ScreenLine> CockpitScreen(sim::Simulation& sim, const CockpitState& state, const Pilot& pilot,
                                      int width, int height);

// Folds words into lines of at most `width` characters; later lines start
// with `indent`.
std::vector<std::string> Fold(const std::vector<std::string>& words, int width, const std::string& indent,
                              const std::string& separator);

// The key line under the screen, folded to the width.
std::vector<std::string> KeyLine(int width);
// The help overlay for a focus vessel of that class, laid out to fit
// `width` by `height` (without its frame).
std::vector<std::string> HelpOverlay(const std::string& focusClass, int width, int height);
// The keys of the cockpit and of every known class, for `fly --help`.
std::vector<std::string> KeyHelpText();

// korvan-sim fly with its command line (argv[1] is "fly"); the exit status.
int FlyMain(int argc, const char* const* argv);

}  // namespace app

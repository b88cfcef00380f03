// The headless host: a flat world with uniform gravity, and the bodies of the
// solar system on their orbits (gravity with the flattening and the other
// bodies' pull, air drag, a spherical ground turning with the body), in which
// vessels of loaded modules (and plain or stand-in crew vessels) fly, frame by
// frame, with a fixed order and a fixed step. korvan-sim drives it; tests use it
// directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvan/FlightData.h"
#include "Orbitersdk.h"

namespace sim {

// Entry points of a vessel class: what a module exports as ovcInit/ovcExit.
typedef VESSEL* (*ClassInitFn)(OBJHANDLE hVessel, int flightModel);
typedef void (*ClassExitFn)(VESSEL* vessel);

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct Options {
    std::string modulesDir;  // folder holding <CLASS>.so; empty: built-in default
    double dt = 0.02;        // step length, s
    int hudHeight = 768;     // HUD height in pixels (width: 4/3 of it)
    uint64_t seed = 1;       // seed of oapiRand
    int flightModel = 1;     // flight-model level handed to every new vessel
    // Vessels over a body feel its point-mass pull alone (no other body, no
    // flattening, no air): the host as it was, to measure what the forces cost.
    bool twoBodyOnly = false;
    // Velocity Verlet as one step per frame however long the step (the
    // motion before long steps kept their accuracy), kept to measure it.
    bool verletOnly = false;
};

// Something the user would want to see happen.
struct Event {
    double simTime = 0;  // s
    long frame = 0;
    std::string kind;    // "hud", "debug", "created", "deleted", "focus", "key",
                         // "input-box", "input", "escape"; "touchdown", "air" (the
                         // entry into a body's air) and "body" (a change of
                         // reference body) at the time inside the frame's step
                         // they happened; "liftoff",
                         // "apoapsis", "periapsis", "air-exit" found by comparing
                         // the vessel before and after the frame
    std::string vessel;  // vessel concerned, if any
    std::string text;    // HUD text, debug line, box title, answer, class name...;
                         // a key: its code after its modifiers' codes ("42+18")
    int value = 0;       // key result, answer accepted (1/0)
    // Flight events' figures by name with their unit ("vertical_m_s").
    std::vector<std::pair<std::string, double>> figures;
};

struct AttachmentInfo {
    bool toParent = false;
    std::string id;
    Vec3 pos, dir, rot;
};

// Host-side view of one vessel, for expectations and the trace.
struct VesselInfo {
    std::string name, className;
    bool plain = false;        // of a class without a module: only its motion and links are known
    std::string body;          // reference body, "" in the flat world
    Vec3 pos, vel;             // relative to the body's centre (flat world: global), m and m/s
    Vec3 angVel;               // about own axes, rad/s, in the simulator's sense (as VROT)
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // orientation, local to global axes, row-major
    bool groundContact = false;
    // Docked or attached to a vessel that rests on the ground: the whole
    // assembly is landed though this member touches nothing itself.
    bool landedInAssembly = false;
    double emptyMass = 0;      // kg
    double propellantMass = 0; // first resource, kg (0 if none)
    std::vector<double> animStates;
    std::vector<char> meshVisible;  // per mesh: 1 shown, 0 not (bytes, not bits: read every frame)
    std::vector<double> thrusterLevel, thrusterMax;
    std::vector<AttachmentInfo> attachments;
};

// A vessel's coast ahead as the host's own motion flies it: a scratch copy
// of its state (the vessel itself is not touched) flown at long steps under
// every pull of the bodies where they will stand, without thrust or air,
// until it first changes its reference body, meets the ground, or the
// horizon is reached.
struct CoastForecast {
    enum Outcome { Nothing, BodyChange, Ground } outcome = Nothing;
    double after = 0;       // s from now to the change or the ground (Nothing: the horizon flown)
    std::string from, to;   // BodyChange: the reference body before and after it; Ground: `from` the body met
    // BodyChange: the state just after the change, about `to` (m, m/s,
    // global axes).
    Vec3 pos, vel;
    // BodyChange: the orbit about the new body. Coming closer to it at the
    // change, the coast flies on to its closest point there, the periapsis
    // (where the other bodies' pull has bent the path as it will), and
    // `there` is the flight data at that point, `periapsisAfter` when it
    // comes (s from now); else `there` is the flight data at the change and
    // `periapsisAfter` is -1. `meetsGround`: the coast meets the new body's
    // ground before its periapsis.
    FlightData there;
    double periapsisAfter = -1;
    bool meetsGround = false;
    // Closing in on its present body now, the coast's closest point to it
    // before any change (the other bodies' pull bends the path from the
    // orbit of today's elements): the flight data there and when it comes
    // (s from now); -1 none.
    FlightData pass;
    double passAfter = -1;
};

// One animation component as the host evaluates it now, for tests.
struct ComponentState {
    unsigned animation = 0;
    double state0 = 0, state1 = 0;  // the component's range of the animation state
    int parent = -1;                // index of the parent component, -1 none
    double progress = 0;            // 0..1: how far through its own range
    double angle = 0;               // own turn from the modelled state, rad
    // Effective motion of the component's mesh groups, its own after all its
    // parents': a point x of the modelled mesh goes to rotation·x + offset.
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
    Vec3 offset;
};

// Why something could not be done, with file and line where there is one.
struct Error {
    std::string message;  // e.g. "scn/a.scn:12: block of KV1 has no END"
};

// What a vessel class's module says of itself through its exported entry
// points ModuleDate and GetModuleVersion.
struct ModuleInfo {
    std::string path;       // the module file loaded
    bool hasDate = false;   // ModuleDate is exported
    std::string date;       // what ModuleDate returned
    bool hasVersion = false;  // GetModuleVersion is exported
    int version = 0;        // what GetModuleVersion returned
};

// Lays out a simulator working folder with the crew add-on installed:
// modules/UMmu.dll present, meshes/UMmu/ver.dtf holding "2.0", an empty
// config/UMMUIdConfig folder. The runner makes it the working folder.
bool PrepareDefaultRoot(const std::string& dir, Error& err);
// Removes such a folder whole: what PrepareDefaultRoot made by name, and
// whatever else is in it by walking it only where something was left.
void RemoveDefaultRoot(const std::string& dir);

// The thruster groups SetGroupLevel takes, by name: main, retro, hover, then
// the attitude groups. The list as one text reads "main, retro, ..., back".
const std::vector<std::string>& ThrusterGroupNames();
std::string ThrusterGroupList();

// The host functions (oapi*, VESSEL) serve one Simulation at a time: the one
// constructed last.
class Simulation {
public:
    explicit Simulation(const Options& options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Makes a class known without a module file: tests that link the module
    // code directly register its entry points here. Other classes are looked
    // up as <modulesDir>/<CLASS>.so, then UMmu (the stand-in crew vessel),
    // then a plain vessel.
    void RegisterClass(const std::string& className, ClassInitFn init, ClassExitFn exit);

    // Loads the module of a class from the modules folder, as a vessel of
    // the class would, and reads its date and version. False with err
    // filled when the folder holds no module of the class or it cannot be
    // loaded.
    bool ReadModuleInfo(const std::string& className, ModuleInfo& info, Error& err);

    // Receives every event as it happens.
    void SetEventSink(std::function<void(const Event&)> sink);

    // Scenario files (format of the runner's documentation). Loading creates
    // the vessels and hands each its block. Returns false with err filled.
    bool LoadScenarioFile(const std::string& path, Error& err);
    bool LoadScenarioText(const std::string& text, const std::string& sourceName, Error& err);
    bool SaveScenarioFile(const std::string& path, Error& err);
    std::string SaveScenarioText();
    // The lines (keyword, value text) that saving one vessel writes now.
    bool SavedLines(const std::string& vessel, std::vector<std::pair<std::string, std::string>>& lines);

    // Time.
    void SetDt(double dt);
    double Dt() const;
    void Step();  // one frame
    double SimTime() const;
    long Frame() const;

    // Vessels. Names are exact.
    bool Spawn(const std::string& name, const std::string& className, const Vec3& pos, Error& err);
    bool Delete(const std::string& name, Error& err);
    bool Exists(const std::string& name) const;
    std::vector<std::string> VesselNames() const;  // in the vessel list's order
    bool Info(const std::string& name, VesselInfo& out) const;
    // The same by position in the vessel list (0 to VesselCount() - 1), for
    // walking every vessel each frame: no name is looked up, and `out` keeps
    // the room of its texts and lists from one call to the next.
    size_t VesselCount() const;
    bool InfoAt(size_t index, VesselInfo& out) const;
    // The same, telling whether anything but the attachment points, the
    // angular velocity and the plain mark differs bit for bit from what
    // `out` held (a record refilled with the same vessel every frame).
    bool InfoAt(size_t index, VesselInfo& out, bool& changed) const;
    // What a pilot reads of a vessel's flight (FlightData.h), by name or by
    // place in the vessel list.
    bool Flight(const std::string& name, FlightData& out) const;
    bool FlightAt(size_t index, FlightData& out) const;
    bool Place(const std::string& name, const std::string& other, const Vec3& local, Error& err);
    // Position relative to the vessel's body (flat world: global).
    bool Move(const std::string& name, const Vec3& pos, Error& err);
    bool SetVelocity(const std::string& name, const Vec3& vel, Error& err);
    // About the vessel's own axes, rad/s, in the simulator's sense (as VROT and
    // as the vessel reads it).
    bool SetAngularVelocity(const std::string& name, const Vec3& avel, Error& err);
    // Position and velocity of a vessel in another's local frame.
    bool Offset(const std::string& name, const std::string& other, Vec3& out) const;
    bool RelativeVelocity(const std::string& name, const std::string& other, Vec3& out) const;
    // Where a vessel is seen from another in the other's horizon frame
    // (x east, y up, z north; the flat world: global axes), m.
    bool HorizonOffset(const std::string& name, const std::string& other, Vec3& out) const;
    // A body's centre as seen from a vessel's reference body's centre, in the
    // global axes: its position (m) and velocity (m/s). False for an unknown
    // vessel or body, or in the flat world.
    bool BodyFromReference(const std::string& vessel, const std::string& body, Vec3& pos, Vec3& vel) const;
    // The coast ahead of a vessel in flight over a body (CoastForecast),
    // looking at most `horizon` seconds ahead. False for an unknown vessel,
    // one at rest on the ground or in the flat world.
    bool ForecastCoast(const std::string& vessel, double horizon, CoastForecast& out) const;
    bool Dock(const std::string& a, const std::string& b, Error& err);
    bool Undock(const std::string& a, Error& err);
    // Thrust held until changed. group: one of ThrusterGroupNames().
    bool SetGroupLevel(const std::string& vessel, const std::string& group, double level, Error& err);
    bool SetThrusterLevel(const std::string& vessel, int index, double level, Error& err);

    // Focus, keys, HUD, input boxes, debug line.
    bool SetFocus(const std::string& name, Error& err);
    std::string Focus() const;
    // Presses and releases a key on the focus vessel with the modifiers held
    // (scan codes). Returns the result of the key-down callback.
    bool PressKey(int keyCode, const std::vector<int>& modifiers, int& result, Error& err);
    std::string LastHudText() const;  // message line of the last HUD drawing, "" if none
    // Where the last HUD drawing put its text, in pixels; false if none drawn.
    bool LastHudPosition(int& x, int& y) const;
    std::string DebugLine() const;
    std::string InputBoxTitle() const;  // "" when no box is open
    bool AnswerInputBox(const std::string& text, bool& accepted, Error& err);
    bool EscapeInputBox(Error& err);

    // Date of the current simulation time (MJD): the scenario's date plus
    // the time run.
    double Mjd() const;

    // World settings: gravity along -y, m/s² (the scenario's GRAVITY).
    void SetGravity(double g);
    double Gravity() const;

    // Host bookkeeping for tests.
    int Date2IntCalls() const;
    // Calls of the host's own VESSEL3::clbkDrawHUD, whoever made them.
    int BaseHudCalls() const;
    // Every animation component of a vessel, in the order added.
    bool AnimationComponents(const std::string& vessel, std::vector<ComponentState>& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim

// The headless host: a flat world with uniform gravity in which vessels of
// loaded modules (and plain or stand-in crew vessels) fly, frame by frame,
// with a fixed order and a fixed step. korvan-sim drives it; tests use it
// directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct Options {
    std::string modulesDir;  // folder holding <CLASS>.so; empty: built-in default
    double dt = 0.02;        // step length, s
    int hudHeight = 768;     // HUD height in pixels (width: 4/3 of it)
    uint64_t seed = 1;       // seed of oapiRand
};

// Something the user would want to see happen.
struct Event {
    double simTime = 0;  // s
    long frame = 0;
    std::string kind;    // "hud", "debug", "created", "deleted", "focus", "key",
                         // "input-box", "input", "escape"
    std::string vessel;  // vessel concerned, if any
    std::string text;    // HUD text, debug line, box title, answer, class name...
    int value = 0;       // key result, answer accepted (1/0)
};

struct AttachmentInfo {
    bool toParent = false;
    std::string id;
    Vec3 pos, dir, rot;
};

// Host-side view of one vessel, for expectations and the trace.
struct VesselInfo {
    std::string name, className;
    Vec3 pos, vel;             // global, m and m/s
    Vec3 angVel;               // about own axes, rad/s
    bool groundContact = false;
    double emptyMass = 0;      // kg
    double propellantMass = 0; // first resource, kg (0 if none)
    std::vector<double> animStates;
    std::vector<bool> meshVisible;
    std::vector<double> thrusterLevel, thrusterMax;
    std::vector<AttachmentInfo> attachments;
};

// Why something could not be done, with file and line where there is one.
struct Error {
    std::string message;  // e.g. "scn/a.scn:12: block of KV1 has no END"
};

// Lays out a simulator working folder with the crew add-on installed:
// modules/UMmu.dll present, meshes/UMmu/ver.dtf holding "2.0", an empty
// config/UMMUIdConfig folder. The runner makes it the working folder.
bool PrepareDefaultRoot(const std::string& dir, Error& err);

class Simulation {
public:
    explicit Simulation(const Options& options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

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
    double SysTime() const;
    long Frame() const;

    // Vessels. Names are exact.
    bool Spawn(const std::string& name, const std::string& className, const Vec3& pos, Error& err);
    bool Delete(const std::string& name, Error& err);
    bool Exists(const std::string& name) const;
    std::vector<std::string> VesselNames() const;  // in the vessel list's order
    bool Info(const std::string& name, VesselInfo& out) const;
    bool Place(const std::string& name, const std::string& other, const Vec3& local, Error& err);
    bool Move(const std::string& name, const Vec3& pos, Error& err);
    bool SetVelocity(const std::string& name, const Vec3& vel, Error& err);
    bool SetAngularVelocity(const std::string& name, const Vec3& avel, Error& err);
    // Position and velocity of a vessel in another's local frame.
    bool Offset(const std::string& name, const std::string& other, Vec3& out) const;
    bool RelativeVelocity(const std::string& name, const std::string& other, Vec3& out) const;
    bool Dock(const std::string& a, const std::string& b, Error& err);
    bool Undock(const std::string& a, Error& err);
    // Thrust held until changed. group: main, retro, hover, pitchup, pitchdown,
    // yawleft, yawright, bankleft, bankright, right, left, up, down, forward, back.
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

    // Host bookkeeping for tests.
    int Date2IntCalls() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim

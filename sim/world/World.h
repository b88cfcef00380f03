// The world: its vessels, their classes and modules, time, the bodies, and
// what the user sees. The behaviour lives in one file per concern
// (world/Motion.cpp, scenario/Scenario.cpp, api/VesselDefinition.cpp, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/UserInterface.h"
#include "korvan/Simulation.h"
#include "Orbitersdk.h"
#include "scenario/FileForm.h"
#include "world/BodyStates.h"
#include "world/forces/VesselForces.h"
#include "world/HandleTable.h"
#include "world/Integrator.h"
#include "world/Vessel.h"

namespace sim {

class World {
public:
    explicit World(const Options& options);
    ~World();

    // Vessel lookups; none of them finds a deleted vessel.
    VesselRec* Find(OBJHANDLE h) const {
        VesselRec* v = Record(h);
        return v && !v->deleted ? v : nullptr;
    }
    VesselRec* FindByName(const char* name) const;
    // The record behind a VESSEL object's handle, also while it waits for
    // destruction (its own callbacks may still run).
    VesselRec* Record(OBJHANDLE h) const { return handles.Record(h); }
    OBJHANDLE Handle(const VesselRec& v) const { return reinterpret_cast<OBJHANDLE>(v.id); }

    // Creation: constructs the object, registers it and runs clbkSetClassCaps.
    // The caller then applies a state and calls FinishVessel.
    VesselRec* BeginVessel(const std::string& name, const std::string& className, std::string& error);
    void FinishVessel(VesselRec& v);
    // Removes the vessel from every lookup now; the object is destroyed when
    // no callback runs any more (Flush).
    bool DeleteVessel(VesselRec& v, OBJHANDLE alternativeFocus);
    void Flush();

    void SetFocus(VesselRec* v);
    VesselRec* FocusVessel() const { return Find(reinterpret_cast<OBJHANDLE>(focus)); }

    void Emit(const char* kind, const std::string& vessel, const std::string& text, int value = 0);
    // The same for something that happened at `when` (s of simulation time)
    // inside the frame's step: a touchdown, a change of reference body.
    void EmitAt(double when, const char* kind, const std::string& vessel, const std::string& text,
                int value = 0);
    void CheckDebugLine();

    // One frame (Frame.cpp): motion, clbkPostStep of every vessel in list
    // order, the focus vessel's HUD, then the debug line.
    void Step();
    void DrawHud();

    // Classes and modules (Classes.cpp).
    bool ResolveClass(const std::string& className, VesselClass& out, std::string& error);
    // Mesh names behind oapiLoadMeshGlobal handles.
    MESHHANDLE MeshHandle(const char* name);
    std::string MeshName(MESHHANDLE h) const;

    // State application (Motion.cpp).
    void ApplyStatus(VesselRec& v, const VESSELSTATUS& status);
    void PlaceResting(VesselRec& v);
    // The frame's motion (Motion.cpp): assemblies gathered, each leader
    // moved, reference bodies changed, members carried.
    void StepMotion(double dt);
    // Every vessel in flight to the body whose sphere of influence is the
    // smallest that holds it.
    void ChangeReferenceBodies();
    // Every assembly member to its place and velocity from its leader.
    void CarryMembers();
    // A vessel put somewhere from outside the motion stands on the ground
    // when its lowest point is at or below it, else flies on; given a
    // velocity, a resting vessel slides along the ground unless the
    // velocity lifts it (SetState.cpp).
    void SetDown(VesselRec& v);
    void SetVelocity(VesselRec& v, const VECTOR3& vel);
    // After a position or orientation was set from outside the motion: keeps
    // docked pairs together and resting vessels on the ground.
    void AfterPoseChange(VesselRec& v);
    void SyncFollowers(const VesselRec& leader);
    void SyncFollower(VesselRec& follower, const VesselRec& leader);
    // Assemblies (Assembly.cpp): after links changed, every group of docked
    // or attached vessels gets one leader (`preferred` if it is in the group,
    // else the one that led before, else its first vessel that is not
    // attached as a child); the others follow it keeping their poses.
    void Regroup(uintptr_t preferred = 0);
    // Removes every link of the vessel.
    void Unlink(VesselRec& v);
    // Adds each member's mass, thrust and torque to its leader's load for
    // this frame (burning the members' propellant).
    void GatherAssemblies(double step);
    // False when no vessel follows a leader: set by Regroup when one comes
    // to, cleared by the frame's motion when it finds none.
    bool anyMembers = false;

    Options options;
    double gravity = 9.81;  // m/s², along -y
    double simTime = 0, sysTime = 0, dt = 0.02;
    long frame = 0;
    std::mt19937_64 rng;

    std::map<std::string, VesselClass> registered;
    std::map<std::string, VesselClass> moduleClasses;
    std::vector<std::unique_ptr<LoadedModule>> modules;
    LoadedModule* loadingModule = nullptr;  // receives the InitLib call
    int initLibCalls = 0;
    int date2IntCalls = 0;
    std::vector<std::string> meshNames;

    std::vector<std::unique_ptr<VesselRec>> live;       // the vessel list, in order
    std::vector<std::unique_ptr<VesselRec>> graveyard;  // deleted, to be destroyed
    HandleTable handles;  // of live and deleted records
    VesselRec* constructing = nullptr;  // record whose object the class init builds now
    uintptr_t focus = 0;
    int callDepth = 0;                   // host entries running vessel code
    std::vector<VesselRec*> frameList;   // vessels of the current frame (scratch)

    UserInterfaceState ui;  // the HUD, the debug line, the input box
    ScenarioFileForm file;  // how the loaded file wrote what lies around its vessels

    double startMjd = 51544.5;         // date at simulation time 0, days
    double Mjd() const { return startMjd + simTime / 86400.0; }
    // The bodies at the current date: filled once per frame (and when the
    // date is set), read by every vessel.
    const BodyState& Body(int index) {
        if (!(bodies.Mjd() == Mjd())) bodies.Update(Mjd());
        return bodies[index];
    }
    const BodyTable& Bodies() {
        if (!(bodies.Mjd() == Mjd())) bodies.Update(Mjd());
        return bodies;
    }
    // A vessel's place and velocity in the global frame (from the Sun).
    VECTOR3 GlobalPos(const VesselRec& v);
    VECTOR3 GlobalVel(const VesselRec& v);
    // Where a is seen from b, and a's velocity relative to b, global axes.
    VECTOR3 RelativePos(const VesselRec& a, const VesselRec& b);
    VECTOR3 RelativeVel(const VesselRec& a, const VesselRec& b);
    // A resting vessel's pose becomes its place on the turning ground.
    void HoldOnGround(VesselRec& v);
    // Name lookups by hash: loading stays linear in the number of vessels.
    std::unordered_map<std::string, VesselRec*> byName;  // live vessels only

    std::function<void(const Event&)> sink;

    // The forces on vessels over a body (VesselForces.h) and the other bodies
    // as each body's vessels feel them in the current frame.
    ForceList forces;
    PerturberRows perturbers;
    // What moves a vessel in flight over a body through a step.
    Integrator integrator = FlightIntegrator;

private:
    BodyTable bodies;
};

// The world whose vessels the host functions serve (one at a time).
World* CurrentWorld();
void SetCurrentWorld(World* w);
// The same, read directly by the host's own calls, which run for every
// vessel in every frame (not exported: one load instead of two).
#if defined(__GNUC__) && !defined(_WIN32)
extern World* g_currentWorld __attribute__((visibility("hidden")));
#else
extern World* g_currentWorld;
#endif

// The record of a vessel object's own handle (see World::Record).
inline VesselRec* RecordOf(OBJHANDLE h) {
    World* w = g_currentWorld;
    return w ? w->Record(h) : nullptr;
}

// Keeps vessel objects alive while vessel code runs; the outermost guard
// destroys what was deleted meanwhile.
class CallGuard {
public:
    explicit CallGuard(World& w) : w_(w) { ++w_.callDepth; }
    ~CallGuard() {
        if (--w_.callDepth == 0) w_.Flush();
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    World& w_;
};

// The flat world's reference: one object at the origin of the global frame.
extern const OBJHANDLE kReferenceBody;
extern const char* const kReferenceBodyName;

// Built-in classes (Classes.cpp, CrewStandIn.cpp).
VesselClass PlainVesselClass();
VesselClass CrewStandInClass();
extern const char* const kCrewStandInClassName;

}  // namespace sim

// A vessel object's own record: the record lives at least as long as the
// object that the host created for it.
inline sim::VesselRec* VESSEL::Record() const { return record_ ? record_ : sim::RecordOf(hVessel); }

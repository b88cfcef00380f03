// The host's data model: the world, its vessels and everything a vessel
// defines. The behaviour lives in one file per concern, in the folders of
// sim/ (world/, scenario/, api/, crew/); this header is what they share.
//
// Handles given to modules are never raw pointers into host memory:
// - a vessel handle holds the vessel's serial number (never reused) above the
//   index of its slot in the world's handle table: the record is one array
//   step away, and a handle kept after its vessel was deleted finds nothing
//   instead of the vessel that took the slot next;
// - thruster, group, propellant, animation-component and dock handles are the
//   item's index within its vessel plus one;
// - an attachment handle is its index in its list plus one, shifted left by
//   one bit, with the lowest bit set for parent attachment points.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Orbitersdk.h"
#include "BodyStates.h"
#include "Bodies.h"
#include "Simulation.h"
#include "Integrator.h"
#include "forces/VesselForces.h"

namespace sim {

// The largest motion the host holds. A scenario may give no more, a vessel is
// not created with more, and turn rates are held within theirs, so that
// every state the host saves loads again; beyond them the motion would
// overflow, and nothing real flies there.
const double kPositionLimit = 1e14;  // m from the body's centre
const double kVelocityLimit = 1e8;   // m/s
const double kMaxTurnRate = 1e4;     // rad/s about each axis (about 1,600 turns a second)

// True when a state given by a module is finite and within the limits above.
bool HoldableStatus(const VESSELSTATUS& status);

// Turns an index into a handle and back (see above).
inline void* IndexHandle(size_t index) { return reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1); }
inline bool HandleIndex(const void* h, size_t count, size_t& index) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || v > count) return false;
    index = static_cast<size_t>(v - 1);
    return true;
}

struct PropellantRec {
    double maxMass = 0;     // kg
    double mass = 0;        // kg
    double efficiency = 1;  // fuel efficiency factor
    double demand = 0;      // kg wanted by the thrusters in the current frame (scratch)
    double share = 1;       // of that demand the resource can feed, 0..1 (scratch)
};

struct ThrusterRec {
    VECTOR3 pos;           // vessel frame, m
    VECTOR3 dir;           // as given
    VECTOR3 unitDir;       // dir normalised, for the force
    double max0 = 0;       // vacuum maximum thrust, N
    double isp = 0;        // vacuum specific impulse, m/s (0: burns nothing)
    double ispRef = 0;     // reference specific impulse, m/s (stored)
    double pRef = 0;       // reference pressure, Pa (stored)
    double level = 0;      // 0..1
    int propellant = -1;   // index of the feeding resource, -1 none
};

struct ThrusterGroupRec {
    THGROUP_TYPE type = THGROUP_MAIN;
    std::vector<int> thrusters;  // indices
};

struct ExhaustRec {
    int thruster = -1;
    double lscale = 0, wscale = 0;
    VECTOR3 pos, dir;
    SURFHANDLE texture = nullptr;
};

struct MeshRec {
    MESHHANDLE mesh = nullptr;  // names the mesh (see World::MeshName)
    VECTOR3 offset;
    WORD mode = MESHVIS_EXTERNAL;
};

struct AnimationRec {
    double initial = 0;  // state in which the meshes are modelled
    double state = 0;    // current state, stored as given
};

struct AnimComponentRec {
    UINT animation = 0;
    double state0 = 0, state1 = 0;              // range within the animation
    const MGROUP_TRANSFORM* transform = nullptr; // owned by the module
    int parent = -1;                            // index of the parent component
};

struct AttachmentRec {
    VECTOR3 pos, dir, rot;  // exactly as written
    std::string id;
    bool loose = false;
};

// One docking port: the vessel engaged there, if any, and its port.
struct DockLink {
    uintptr_t other = 0;  // 0: free
    int otherPort = 0;
};

// Docked and attached vessels move as one assembly: every member but its
// leader keeps its pose relative to the leader and takes its velocity.
struct FollowRec {
    uintptr_t leader = 0;  // 0: leads itself
    VECTOR3 offset = {{0, 0, 0}};                    // own position in the leader's frame, m
    MATRIX3 relRot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // own orientation relative to the leader's
};

// Attached as a child: our parent attachment index, the parent's child index.
struct AttachLink {
    uintptr_t parent = 0;  // 0: not attached
    int id = 0, parentId = 0;
};

// The texts and values of a landed vessel's place lines as read.
struct LandedForm {
    bool hasPos = false, hasHeading = false, hasAlt = false;
    double lon = 0, lat = 0, heading = 0, alt = 0;  // degrees, degrees, degrees, m
    std::string posText, headingText, altText;        // values as read
    // The AROT line (degrees; the simulator's angles in the body's turning
    // frame), and the attitude the vessel was set down with, in that frame.
    bool placed = false;  // set down by the file on a body
    bool hasArot = false;
    VECTOR3 arot = {{0, 0, 0}};
    MATRIX3 attitude = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

// The members of an assembly move with its leader as one body: their mass,
// thrust and torque, gathered in each frame in the leader's own axes.
struct AssemblyLoad {
    double mass = 0;                   // kg, members only
    VECTOR3 force = {{0, 0, 0}};       // N, leader's axes
    VECTOR3 torque = {{0, 0, 0}};      // N m about the leader's origin, leader's axes
    VECTOR3 inertia = {{0, 0, 0}};     // kg m², diagonal about the leader's axes
};

// Figures a vessel defines in clbkSetClassCaps. Only mass, inertia, size,
// touchdown points and thrusters take part in the motion; the rest is kept.
struct VesselDefinition {
    double size = 1;                  // m
    double emptyMass = 0;             // kg
    double cw[4] = {0, 0, 0, 0};      // drag: +z, -z, x, y
    double wingAspect = 0, wingEffectiveness = 0;
    VECTOR3 crossSections = {{1, 1, 1}};
    VECTOR3 rotDrag = {{0, 0, 0}};
    double pitchMomentScale = 1, bankMomentScale = 1;  // host defaults; a vessel may zero them
    VECTOR3 pmi = {{1, 1, 1}};        // principal moments of inertia per mass, m²
    double trimScale = 0;
    VECTOR3 cameraOffset = {{0, 0, 0}};
    bool hasTouchdown = false;
    VECTOR3 touchdown[3];
    bool transponder = false;
};

// Position and velocity are relative to the vessel's reference body's centre,
// in the global axes (the flat world: global); the body's own motion is the
// body-state table's.
struct MotionState {
    VECTOR3 pos = {{0, 0, 0}};     // from the body's centre, global axes, m
    VECTOR3 vel = {{0, 0, 0}};     // relative to the body's centre (not its turning ground), m/s
    VECTOR3 angVel = {{0, 0, 0}};  // about the vessel's own axes, rad/s
    MATRIX3 rot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // local to global
    bool resting = false;          // standing on the ground
    bool groundContact = false;
    bool justLanded = false;       // came down in the last frame: keeps its speed for one frame
    double subStep = 0;            // the last sub-step of a long step's flight, s (0: none yet)
    // While resting on a body: its pose in the body's turning frame, which
    // carries it round as the body turns.
    VECTOR3 groundPos = {{0, 0, 0}};
    MATRIX3 groundRot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

// Destroys a vessel object through its class's exit entry point.
struct VesselDeleter {
    ClassExitFn exit = nullptr;
    void operator()(VESSEL* v) const {
        if (exit) exit(v);
    }
};

// Vessel handles are at least this; smaller values are the flat world's
// reference and the bodies (Bodies.h).
const uintptr_t kFirstVesselId = 256;

struct VesselRec {
    uintptr_t id = 0;
    std::string name, className;
    bool plainClass = false;  // of a class without a module
    int flightModel = 1;
    std::unique_ptr<VESSEL, VesselDeleter> iface;
    VESSEL3* v3 = nullptr;  // the object as VESSEL3, for the callbacks
    bool deleted = false;   // gone from every lookup; destroyed after the callbacks
    bool announced = false; // fully created and reported
    double createdAt = 0;   // simulation time, s

    VesselDefinition def;
    MotionState motion;
    std::vector<PropellantRec> propellants;
    std::vector<ThrusterRec> thrusters;
    std::vector<ThrusterGroupRec> groups;
    std::vector<ExhaustRec> exhausts;
    std::vector<MeshRec> meshes;
    std::vector<AnimationRec> animations;
    std::vector<AnimComponentRec> components;
    std::deque<AttachmentRec> childPoints, parentPoints;  // ids stay where they are
    std::vector<DockLink> ports = std::vector<DockLink>(1);  // docking ports; every vessel has port 0
    FollowRec follow;
    int followers = 0;  // vessels that follow this one
    AttachLink attached;

    // Frame: the reference body (index into Bodies()), or -1 for the flat
    // world with uniform gravity along -y.
    int body = -1;
    // Height of the origin above the ground for a vessel without touchdown
    // points (a landed vessel's ALT), m.
    double standHeight = 0;
    bool soliton = false;       // its scenario line is its name alone (class = name)
    bool atBase = false;        // landed on a pad of a base; baseText keeps the BASE value
    std::string baseText;
    // What the host reads but does not model, written back as read: whole
    // lines (keyword, value) and items of PRPLEVEL, THLEVEL and DOCKINFO that
    // name a resource, thruster or vessel the host does not have.
    std::vector<std::string> keptLines;
    std::vector<std::string> keptPropellantItems, keptThrusterItems, keptDockItems;
    std::string keptAttached;
    bool basePlaceGiven = false;    // POS or RPOS placed it, not the pad: saved with the BASE line
    VECTOR3 basePlace = {{0, 0, 0}};  // where it stood on the pad (its body's turning frame)

    // Where the pose came from, for placing the vessel in an assembly while a
    // file loads: the file gave it at this date (MJD), or gave none; given by
    // elements, poseRel is its place relative to its body at their epoch.
    // Outside a load every pose is the run's own (given, date 0).
    bool poseGiven = true;
    double poseDate = 0;
    bool poseAtEpoch = false;
    VECTOR3 poseRel = {{0, 0, 0}};  // m, global axes
    // The landed place as the file gave it, written back as read while the
    // vessel stands there (the same spot to a billionth of a degree).
    LandedForm landedRead;
    // An assembly's leader: what its members add to its motion this frame.
    AssemblyLoad assembly;

    double Mass() const;
    // The items behind handles, null for a handle of nothing (every host
    // call of a vessel goes through one of these: kept inline).
    PropellantRec* Propellant(PROPELLANT_HANDLE h) {
        size_t i;
        return HandleIndex(h, propellants.size(), i) ? &propellants[i] : nullptr;
    }
    ThrusterRec* Thruster(THRUSTER_HANDLE h) {
        size_t i;
        return HandleIndex(h, thrusters.size(), i) ? &thrusters[i] : nullptr;
    }
    AttachmentRec* Attachment(ATTACHMENTHANDLE h) {
        uintptr_t v = reinterpret_cast<uintptr_t>(h);
        std::deque<AttachmentRec>& list = (v & 1u) ? parentPoints : childPoints;
        size_t i;
        return HandleIndex(reinterpret_cast<void*>(v >> 1), list.size(), i) ? &list[i] : nullptr;
    }
    const ThrusterGroupRec* Group(THGROUP_TYPE type) const;
};

// Attachment handles (see the top of this file).
inline ATTACHMENTHANDLE AttachmentHandle(bool toParent, size_t index) {
    return reinterpret_cast<ATTACHMENTHANDLE>(((static_cast<uintptr_t>(index) + 1) << 1) | (toParent ? 1u : 0u));
}

// A vessel class: a module's entry points, a registered class or a built-in one.
struct VesselClass {
    ClassInitFn init = nullptr;
    ClassExitFn exit = nullptr;
    bool plain = false;  // no module: the host knows only the vessel's motion
};

// A module opened with the dynamic loader; closed when the world ends.
struct LoadedModule {
    std::string path;
    void* handle = nullptr;
    HINSTANCE instance = nullptr;  // what the module handed to InitLib
    ~LoadedModule();
};

// What the host's reader collects from a vessel's scenario lines; applied
// once the vessel has read its whole block.
struct ScenarioItem {
    int port = 0, otherPort = 0;  // DOCKINFO: ports; ATTACHED: our index, the parent's
    std::string name;             // the other vessel
    std::string text;             // the item as read
    int line = 0;
};

struct ScenarioState {
    std::string source;  // file name for messages
    int line = 0;        // line number of the line being read
    bool landed = false;
    std::string body;    // STATUS body, "" for the flat world
    bool hasRpos = false, hasRvel = false, hasElements = false, hasPos = false, hasHeading = false, hasAlt = false;
    bool hasVrot = false, hasArot = false;
    VECTOR3 rpos = {{0, 0, 0}}, rvel = {{0, 0, 0}}, arot = {{0, 0, 0}}, vrot = {{0, 0, 0}};
    double elements[7] = {0, 0, 0, 0, 0, 0, 0};  // a e i Ω ϖ L (degrees) epoch
    int elementsLine = 0;
    double lon = 0, lat = 0, heading = 0, alt = 0;  // degrees, degrees, degrees, m
    std::string posText, headingText, altText;     // values as read
    std::string base;                              // BASE value, "" none
    std::vector<std::pair<int, double>> propellantLevels;  // index, fraction
    std::vector<std::string> propellantItems;              // the same items as read
    std::vector<std::pair<int, double>> thrusterLevels;
    std::vector<std::string> thrusterItems;
    bool hasFuel = false, hasEngineMain = false, hasEngineHover = false;
    double fuel = 0, engineMain = 0, engineHover = 0;
    std::string fuelText, engineMainText, engineHoverText;
    std::vector<ScenarioItem> docks;
    bool hasAttached = false;
    ScenarioItem attached;
    std::vector<std::string> kept;  // whole lines read, not modelled
    std::string error;   // first bad host line, with file and line
};

// Records the Text calls of one HUD drawing.
class HudSketchpad : public oapi::Sketchpad {
public:
    bool Text(int x, int y, const char* str, int len) override;
    void Clear() { drawn = false; }
    bool drawn = false;
    int x = 0, y = 0;
    std::string text;  // of the last Text call
};

struct InputBoxState {
    bool open = false;
    std::string title;
    std::string initial;
    int visibleLength = 0;
    InputBoxClbk callback = nullptr;
    void* userData = nullptr;
    uintptr_t serial = 0;  // grows with every box opened
};

// A line outside the ships block, kept for writing back with its own line end.
struct OutsideLine {
    enum Kind { Text, Gravity, Ships, Focus, Date, EnvironmentEnd } kind = Text;
    std::string text;
    std::string end = "\n";  // "\n", "\r\n", "\r" or "" for a last line without one
};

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
    VesselRec* Record(OBJHANDLE h) const {
        // The table's size is a power of two: a slot number beyond it lands
        // on a slot whose full handle differs.
        const uintptr_t value = reinterpret_cast<uintptr_t>(h);
        const HandleSlot& s = handleSlots[value & handleTableMask];
        return s.handle == value ? s.record : nullptr;
    }
    OBJHANDLE Handle(const VesselRec& v) const { return reinterpret_cast<OBJHANDLE>(v.id); }
    // Gives a new record its handle (its id) and a slot; false when every
    // slot is taken. ReleaseHandle frees the slot once the object is gone.
    bool AssignHandle(VesselRec& v);
    void ReleaseHandle(const VesselRec& v);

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
    void EmitAt(double when, const char* kind, const std::string& vessel, const std::string& text);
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
    int baseHudCalls = 0;  // calls of the default VESSEL3::clbkDrawHUD
    std::vector<std::string> meshNames;

    std::vector<std::unique_ptr<VesselRec>> live;       // the vessel list, in order
    std::vector<std::unique_ptr<VesselRec>> graveyard;  // deleted, to be destroyed
    // Handle table of live and deleted records (see the top of this file).
    struct HandleSlot {
        uintptr_t handle = 0;  // 0: free
        VesselRec* record = nullptr;
    };
    static const int kHandleSlotBits = 24;
    static const uintptr_t kHandleSlotMask = (uintptr_t(1) << kHandleSlotBits) - 1;
    static_assert((uintptr_t(1) << kHandleSlotBits) >= kFirstVesselId, "vessel handles above the bodies'");
    static const size_t kFirstHandleSlots = 1024;
    std::vector<HandleSlot> handleSlots = std::vector<HandleSlot>(kFirstHandleSlots);
    uintptr_t handleTableMask = kFirstHandleSlots - 1;  // size - 1
    size_t usedHandleSlots = 0;                          // slots ever handed out
    std::vector<size_t> freeHandleSlots;
    uintptr_t nextSerial = 1;
    VesselRec* constructing = nullptr;  // record whose object the class init builds now
    uintptr_t focus = 0;
    int callDepth = 0;                   // host entries running vessel code
    std::vector<VesselRec*> frameList;   // vessels of the current frame (scratch)

    HudSketchpad hud;
    std::string lastHudText;

    static const size_t kDebugSize = 256;
    char debugLine[kDebugSize] = {0};
    char lastDebugLine[kDebugSize] = {0};

    InputBoxState inputBox;

    std::vector<OutsideLine> outside;  // lines around the ships block
    std::string lineEnd = "\n";        // of the loaded file, for the lines the host writes
    bool byteOrderMark = false;        // the loaded file began with one: saved files do too
    std::string loadedFocus;           // vessel the file's focus block named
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

// Below this height (m) a vessel set down from outside stands on the ground.
const double kGroundTolerance = 1e-9;

// Height of the vessel's lowest point above its ground (touchdown points, or
// its origin less its stand height without them), m.
double LowestPoint(const VesselRec& v);
// Height of a point of the vessel's frame (from its body's centre) above its
// ground, m.
double HeightAbove(const VesselRec& v, const VECTOR3& point);
// The air's static pressure at a vessel, Pa (0 in vacuum and in the flat world).
double StaticPressure(World& w, const VesselRec& v);
// The leader of a vessel's assembly, or null when it leads itself.
VesselRec* LeaderOf(const World& w, const VesselRec& v);
// Takes the leader's assembly load of this frame into its mass, force,
// torque and moments of inertia per mass, and clears the load.
void JoinAssembly(VesselRec& leader, double& mass, VECTOR3& force, VECTOR3& torque, VECTOR3& pmi);
// The direction "up" at a place of the vessel's frame (from its body's centre).
VECTOR3 UpAt(const VesselRec& v, const VECTOR3& pos);
// The vessel's velocity relative to the air in its horizon frame (x east,
// y up, z north; the flat world: global), as VESSEL::GetHorizonAirspeedVector
// reads it, and its flight data (FlightData.cpp).
VECTOR3 HorizonAirspeed(const VesselRec& v);
void VesselFlightData(const VesselRec& v, FlightData& out);

// Scenario files (Scenario.cpp). Loading adds the file's vessels to the
// world and replaces its outside lines; on an error nothing is added.
bool LoadScenario(World& w, const std::string& text, const std::string& source, std::string& error);
std::string SaveScenario(World& w);
// One line of a vessel's block: keyword, value, and the text written.
struct VesselLine {
    std::string keyword, value, text;
};
void SaveVesselLines(World& w, VesselRec& v, std::vector<VesselLine>& lines);
// Lines the host reads itself (by keyword); the plain vessel hands them over
// and keeps every other line.
bool IsHostLine(const char* line);
// Writes a whole line as it stands.
void WriteScenarioLine(FILEHANDLE scn, const std::string& text);
// Sets a new vessel from what the host's reader collected; false with a
// message naming file and line when the state cannot be.
bool ApplyScenarioState(World& w, VesselRec& v, const ScenarioState& st, std::string& error);
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);
// Docks b to a at both vessels' port 0: a leads, b keeps its pose relative to a.
bool DockPair(World& w, VesselRec& a, VesselRec& b, std::string& error);
// Frees a's port 0 and its partner's port.
void UndockPair(World& w, VesselRec& a);
// Engages port pa of a with port pb of b (ports are added as needed).
void LinkPorts(VesselRec& a, int pa, VesselRec& b, int pb);

// Keys and input boxes (UserInterface.cpp).
bool PressKey(World& w, int keyCode, const std::vector<int>& modifiers, int& result, std::string& error);
bool AnswerInputBox(World& w, const std::string& text, bool& accepted, std::string& error);
bool EscapeInputBox(World& w, std::string& error);

// Progress and effective motion of every animation component (VesselAnimation.cpp).
void EvaluateComponents(const VesselRec& v, std::vector<ComponentState>& out);

// Shortest number text (at most maxPrecision digits) that reads back to x.
std::string FormatNumber(double x, int maxPrecision = 17);

}  // namespace sim

// A vessel object's own record: the record lives at least as long as the
// object that the host created for it.
inline sim::VesselRec* VESSEL::Record() const { return record_ ? record_ : sim::RecordOf(hVessel); }

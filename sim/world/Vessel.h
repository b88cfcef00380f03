// A vessel's record: everything a vessel defines, its motion, its links and
// how its file wrote it. The handles a module holds name the items of these
// records (world/HandleTable.h).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "korvan/Simulation.h"
#include "Orbitersdk.h"
#include "scenario/FileForm.h"
#include "world/HandleTable.h"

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
    double ispRef = 0;     // reference specific impulse, m/s (stored; fixed at creation)
    double pRef = 0;       // reference pressure, Pa (stored; fixed at creation)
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

// The motion of a vessel V about its reference body B (the flat world: the
// global origin). Frames in the names: _G the global axes, _V the vessel's
// own, _T the body's turning frame; r_VB_G is V's place relative to B's
// centre in the global axes, R_VG turns V's axes into the global ones. The
// body's own motion is the body-state table's.
// The pull of the vessel's own body where a step of velocity Verlet ended:
// the next step starts there (unless the vessel was moved, or changed body).
struct PullMemo {
    VECTOR3 r_VB_G = {{0, 0, 0}};  // m
    VECTOR3 pull_G = {{0, 0, 0}};  // m/s²
    int body = -1;                 // -1: none kept
};

// The last sub-step of a long step's flight: its length and the polynomial
// of the acceleration over it (Integrator.cpp), from which the next
// sub-step starts, in the next frame too.
struct SubStepMemo {
    double next = 0;    // the next sub-step's length, s; 0: none yet
    double h = 0;       // the last one's, s; 0: none
    VECTOR3 b[7] = {};  // m/s²
    VECTOR3 e[7] = {};  // what was guessed for it from the one before, m/s²
    bool guessed = false;  // e holds such a guess
};

struct MotionState {
    VECTOR3 r_VB_G = {{0, 0, 0}};  // m
    VECTOR3 v_VB_G = {{0, 0, 0}};  // relative to the body's centre (not its turning ground), m/s
    VECTOR3 w_V = {{0, 0, 0}};     // turn rate about the vessel's own axes, rad/s
    MATRIX3 R_VG = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // vessel axes to global: global = R_VG · local
    bool resting = false;          // standing on the ground
    bool groundContact = false;
    bool justLanded = false;       // came down in the last frame: keeps its speed for one frame
    SubStepMemo subStep;           // the last sub-step of a long step's flight
    bool sphereChecked = false;    // its last step (the lean one) found it inside its sphere of influence
    PullMemo lastPull;
    // While resting on a body: its pose in the body's turning frame, which
    // carries it round as the body turns.
    VECTOR3 r_VB_T = {{0, 0, 0}};
    MATRIX3 R_VT = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

// Destroys a vessel object through its class's exit entry point.
struct VesselDeleter {
    ClassExitFn exit = nullptr;
    void operator()(VESSEL* v) const {
        if (exit) exit(v);
    }
};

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
    // How the file it was loaded from wrote it, written back as read.
    VesselFileForm file;
    // An assembly's leader: what its members add to its motion this frame.
    AssemblyLoad assembly;
    // Whether the air can act on it (Motion.cpp), kept while what that
    // reads stays as it is: SetCW, SetRotDrag and CreateThruster clear it.
    bool airActsKnown = false;
    bool airActs = false;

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

}  // namespace sim

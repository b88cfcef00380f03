// The forces on a vessel over a body, summed for its motion. Each force is a
// small unit with one signature: it reads what it needs of the vessel's
// sample and adds its part to the sum. The motion (Motion.cpp) integrates
// and knows no force by name.
//
// A vessel's step takes them in this order:
// 1. the air at the vessel: density, pressure, airspeed (SampleAir);
// 2. the air's forces, once at the start of the step: drag, rotational drag;
// 3. its thrust, at the air's static pressure (Motion.cpp);
// 4. the pull of the bodies: its own body and that body's flattening at both
//    ends of the step; every other body whose pull is not negligible once,
//    at its start.
//
// Frames: _G global axes, _V the vessel's own axes; positions and
// velocities are relative to the vessel's reference body B.
#pragma once

#include "BodyStates.h"
#include "OrbiterAPI.h"
#include "forces/Atmosphere.h"

namespace sim {

// What the forces use of a body, fixed for the run.
struct BodyForceFigures {
    double gm = 0;              // m³/s²
    double radius = 0;          // mean radius, m
    double j2 = 0;              // about the mean radius
    double surfaceGravity = 0;  // GM/R², m/s²
    const Atmosphere* air = nullptr;  // null: no air
    double airTop = 0;          // m above the mean radius
};
const BodyForceFigures& ForceFiguresOf(int body);

// Another body as the vessels of one body feel it in the current frame.
struct Perturber {
    double gm = 0;                  // m³/s²
    VECTOR3 r_PB_G = {{0, 0, 0}};  // from B's centre, m
    // Below this distance from B a vessel skips the body's pull: the bound
    // of PullNegligible (Gravity.h) stays below kNegligiblePull there.
    double reach = 0;   // m
    double reach2 = 0;  // its square, m²
};

// Every other body seen from one body, nearest reach first.
struct PerturberRow {
    double mjd = -1;  // date of the frame it was made for
    int count = 0;
    Perturber list[kMaxBodies];
};

// What the forces read of one vessel at one instant.
struct VesselSample {
    const BodyState* b = nullptr;
    const BodyForceFigures* figures = nullptr;
    const PerturberRow* others = nullptr;  // null: its own body's pull alone
    VECTOR3 r_VB_G = {{0, 0, 0}}, v_VB_G = {{0, 0, 0}};
    MATRIX3 R_VG = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // vessel axes to global
    VECTOR3 w_V = {{0, 0, 0}};                     // turn rate, rad/s
    double mass = 0;                               // kg
    // The drag figures the vessel declared (SetCW order, SetCrossSections,
    // SetRotDrag, SetSize).
    const double* cw = nullptr;
    VECTOR3 crossSections = {{0, 0, 0}}, rotDrag = {{0, 0, 0}};
    double size = 0;
    // Filled by SampleAir.
    AirState air;
    VECTOR3 airspeed_G = {{0, 0, 0}};  // the vessel's velocity relative to the air
};

struct ForceSum {
    VECTOR3 acc_G = {{0, 0, 0}};      // m/s²
    VECTOR3 damping_V = {{0, 0, 0}};  // rotational drag, N·m·s about each axis
};

using ForceUnit = void (*)(const VesselSample&, ForceSum&);

// The units, in their order.
void AddCentralPull(const VesselSample& s, ForceSum& sum);
void AddFlattening(const VesselSample& s, ForceSum& sum);
void AddOtherBodies(const VesselSample& s, ForceSum& sum);
void AddDrag(const VesselSample& s, ForceSum& sum);
void AddRotationalDrag(const VesselSample& s, ForceSum& sum);

// The air at the sample's place and its airspeed (none above the air's top).
void SampleAir(VesselSample& s);

// The other bodies seen from `body` at the table's date; the row is made
// once per frame, when a vessel of that body first asks.
class PerturberRows {
public:
    const PerturberRow& Row(const BodyTable& bodies, int body);

private:
    PerturberRow rows_[kMaxBodies];
};

// The forces that act, in their order.
struct ForceList {
    ForceUnit pulls[2] = {nullptr, nullptr};  // where the vessel is, at both ends of the step
    int pullCount = 0;
    // Taken at the start of the step and held over it: the pull of the other
    // bodies, which changes over the few hundred metres of one step by some
    // 1e-11 m/s² at most (its gradient is about 2 GM/d³).
    ForceUnit held[1] = {nullptr};
    int heldCount = 0;
    ForceUnit air[2] = {nullptr, nullptr};  // of the air it moves through
    int airCount = 0;
};
ForceList EveryForce();
// Its own body's point-mass pull alone: what the host did before it had
// any other force, kept to measure what the others cost.
ForceList TwoBodyOnly();

// The pull of the vessel's own body at the sample's place (step 4 above).
VECTOR3 PullAt(const VesselSample& s, const ForceList& forces);
// The pull of the other bodies at the start of the step (step 4 above).
VECTOR3 HeldPullAt(const VesselSample& s, const ForceList& forces);
// The air's forces (step 2 above); SampleAir must have run.
ForceSum AirForces(const VesselSample& s, const ForceList& forces);

}  // namespace sim

// The forces on a vessel over a body, summed for its motion. Each force is a
// small unit with one signature: it reads what it needs of the vessel's
// sample and adds its part to the sum. The motion (Motion.cpp) integrates
// and knows no force by name.
//
// A vessel's step takes them in this order:
// 1. the air at the vessel: density, pressure, airspeed (SampleAir);
// 2. the air's forces, once at the start of the step: drag, rotational drag;
// 3. its thrust, at the air's static pressure (Thrust.h), once at the start
//    of the step too: the module sets it for the frame;
// 4. the pull of the bodies: its own body and that body's flattening at both
//    ends of the step; every other body whose pull is not negligible once,
//    at the step's middle (the vessel's place there, the bodies' places at
//    the middle of the frame's step).
//
// Frames: _G global axes, _V the vessel's own axes; positions and
// velocities are relative to the vessel's reference body B.
#pragma once

#include <cmath>

#include "OrbiterAPI.h"
#include "world/BodyStates.h"
#include "world/HostMath.h"
#include "world/forces/Atmosphere.h"
#include "world/forces/Thrust.h"

namespace sim {

// What the forces use of a body, fixed for the run.
struct BodyForceFigures {
    double gm = 0;              // m³/s²
    double radius = 0;          // mean radius, m
    double j2 = 0;              // about the mean radius
    double surfaceGravity = 0;  // GM/R², m/s²
    double j2Scale = 0;         // -1.5 J2 GM R² (J2Pull's factor), m⁵/s²
    const Atmosphere* air = nullptr;  // null: no air
    double airTop = 0;          // m above the mean radius
};
const BodyForceFigures& ForceFiguresOf(int body);

// Another body as the vessels of one body feel it over the current frame's
// step: where it stands at the step's middle.
struct Perturber {
    int body = -1;
    double gm = 0;                  // m³/s²
    VECTOR3 r_PB_G = {{0, 0, 0}};  // from B's centre at the step's middle, m
    // Below this distance from B a vessel skips the body's pull: the bound
    // of PullNegligible (Gravity.h) stays below kNegligiblePull there.
    double reach = 0;   // m
    double reach2 = 0;  // its square, m²
    // r_PB_G / |r_PB_G|³ at the step's middle: what P's pull on B takes away
    // from its pull on a vessel, the same for all of B's vessels, 1/m².
    VECTOR3 indirect = {{0, 0, 0}};
    VECTOR3 gmIndirect = {{0, 0, 0}};  // GM_P times that: P's pull on B, m/s²
    // For a place at any time of the step (the sub-steps of a long one):
    // where it stands at the step's end, its velocity there and its
    // acceleration, all relative to B. Taken back quadratically: off by
    // j·τ³/6 (the Moon from the Earth by a metre over a step of 1,000 s).
    VECTOR3 rEnd_PB_G = {{0, 0, 0}}, v_PB_G = {{0, 0, 0}}, a_PB_G = {{0, 0, 0}};
};

// Every other body seen from one body, nearest reach first.
struct PerturberRow {
    double mjd = -1;   // date of the frame it was made for (the step's end)
    double step = -1;  // the step it was made for, s
    int count = 0;
    Perturber list[kMaxBodies];

    // Where body `p` stands from B, and its velocity relative to B,
    // `fromEnd` seconds from the step's end (not positive); false when the
    // row does not hold it.
    bool PlaceOf(int p, double fromEnd, VECTOR3& r_PB_G, VECTOR3& v_PB_G) const;
};

// The pull of another body relative to B on a vessel at r_VB_G, from P's
// place and its pull on B over GM_P (`indirect`, r_PB_G / |r_PB_G|³). The
// difference of the two terms is taken directly: its rounding, some 1e-16
// of P's pull on B (6e-19 m/s² for the Sun's on the Earth), lies far below
// the pulls that are skipped as negligible (Gravity.h).
inline VECTOR3 TidalPull(double gm_P, const VECTOR3& r_VB_G, const VECTOR3& r_PB_G, const VECTOR3& indirect) {
    const VECTOR3 d = r_PB_G - r_VB_G;
    const double d2 = Dot(d, d);
    if (!(d2 > 0)) return Zero3();
    const double inv3 = 1.0 / (d2 * std::sqrt(d2));
    return (d * inv3 - indirect) * gm_P;
}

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
    ThrustSource thrust;
    // When set, the other bodies stand where they are `othersFromEnd`
    // seconds from the step's end (not yet positive); else at its middle.
    bool othersTimed = false;
    double othersFromEnd = 0;  // s
    // Filled by SampleAir.
    AirState air;
    VECTOR3 airspeed_G = {{0, 0, 0}};  // the vessel's velocity relative to the air
};

struct ForceSum {
    VECTOR3 acc_G = {{0, 0, 0}};      // m/s²
    VECTOR3 damping_V = {{0, 0, 0}};  // rotational drag, N·m·s about each axis
    VECTOR3 torque_V = {{0, 0, 0}};   // N·m
};

using ForceUnit = void (*)(const VesselSample&, ForceSum&);

// The units, in their order.
void AddCentralPull(const VesselSample& s, ForceSum& sum);
void AddFlattening(const VesselSample& s, ForceSum& sum);
void AddOtherBodies(const VesselSample& s, ForceSum& sum);
void AddDrag(const VesselSample& s, ForceSum& sum);
void AddRotationalDrag(const VesselSample& s, ForceSum& sum);
// AddThrust: Thrust.h.

// The air at the sample's place and its airspeed (none above the air's top).
void SampleAir(VesselSample& s);

// Body p's acceleration relative to body b (at the table's date).
VECTOR3 RelativeFall(const BodyTable& bodies, int p, int b);

// The other bodies seen from `body` at the middle of a step that ends at the
// table's date; the row is made once per frame, when a vessel of that body
// first asks. Each place is taken back from the table's by the relative
// velocity over half the step: off by a·step²/8 (the Moon's from the Earth
// by a metre at a step of a minute), which keeps the pull second order.
// The pull of the other bodies of a row at a place relative to B, where
// they stand at the step's middle (those in reach of the place).
inline VECTOR3 OtherBodiesPull(const PerturberRow& row, const VECTOR3& r_VB_G) {
    const double r2 = Dot(r_VB_G, r_VB_G);
    VECTOR3 acc = Zero3();
    for (int i = 0; i < row.count; ++i) {
        const Perturber& p = row.list[i];
        if (r2 < p.reach2) break;
        acc += TidalPull(p.gm, r_VB_G, p.r_PB_G, p.indirect);
    }
    return acc;
}

class PerturberRows {
public:
    const PerturberRow& Row(const BodyTable& bodies, int body, double step) {
        const PerturberRow& row = rows_[body];
        return row.mjd == bodies.Mjd() && row.step == step ? row : Make(bodies, body, step);
    }

private:
    const PerturberRow& Make(const BodyTable& bodies, int body, double step);
    PerturberRow rows_[kMaxBodies];
};

// The forces that act, in their order.
struct ForceList {
    ForceUnit pulls[2] = {nullptr, nullptr};  // where the vessel is, at both ends of the step
    int pullCount = 0;
    // Taken once, at the middle of the step (the vessel's place and the
    // bodies' there), as one kick of the whole step between the two halves
    // of its drift: the pull of the other bodies. One evaluation a step, as
    // cheap as holding it from the start, but second order like the rest.
    ForceUnit middle[1] = {nullptr};
    int middleCount = 0;
    // Taken once, at the start of the step, and held over it: the forces of
    // the air it moves through (they change over seconds, not within a
    // step), where there is air, and the thrust the module set for the frame.
    ForceUnit air[2] = {nullptr, nullptr};
    int airCount = 0;
    ForceUnit thrust = nullptr;
    // The pulls are those of EveryForce or TwoBodyOnly, so that the lean
    // step of a coasting vessel may take them inline (not through the
    // units): its own body's, with its flattening when `flattening`, and
    // the other bodies' when `otherBodies`.
    bool knownPulls = false;
    bool flattening = false, otherBodies = false;
    // The air's units are EveryForce's (drag, then rotational drag), so that
    // the lean step may call their forces directly.
    bool knownAir = false;
    // ForceFiguresOf's table, read without a call.
    const BodyForceFigures* figures = nullptr;
};
ForceList EveryForce();
// Its own body's point-mass pull and the thrust alone: what the host did
// before it had any other force, kept to measure what the others cost.
ForceList TwoBodyOnly();

// The pull of the vessel's own body at the sample's place (step 4 above).
VECTOR3 PullAt(const VesselSample& s, const ForceList& forces);
// The pull of the other bodies at the sample's place (step 4 above).
VECTOR3 MiddlePullAt(const VesselSample& s, const ForceList& forces);
// The forces held over the step (steps 2 and 3 above); SampleAir must
// have run where the air acts.
ForceSum HeldForces(const VesselSample& s, const ForceList& forces);

}  // namespace sim

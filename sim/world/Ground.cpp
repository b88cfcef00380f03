#include "world/Ground.h"

#include <cmath>
#include <cstdio>

#include "world/HostMath.h"
#include "world/Motion.h"
#include "world/World.h"

namespace sim {

namespace {

// A resting vessel whose lowest point is this close to the ground (m) stays
// where the ground holds it: rounding of the turning body's frame is not
// taken for a change of its touchdown points.
const double kRestingTolerance = 1e-6;
// Below this speed over the ground (m/s) a resting vessel stands still: the
// slow turn of a body's pole is not taken for a push.
const double kRestingSpeed = 1e-6;

VECTOR3 UpHere(const VesselRec& v, const VECTOR3& pos) {
    if (v.body < 0) return _V(0, 1, 0);
    const double r = Length(pos);
    return r > 0 ? pos * (1.0 / r) : _V(0, 1, 0);
}

// Sets the vessel on the ground where its lowest point is `low` above it.
void Lift(VesselRec& v, double low) {
    MotionState& m = v.motion;
    m.r_VB_G = m.r_VB_G - UpHere(v, m.r_VB_G) * low;
}

// Puts a resting vessel where the turning ground has carried it.
void Carry(World& w, VesselRec& v) {
    if (v.body < 0) return;
    MotionState& m = v.motion;
    const BodyState& b = w.Body(v.body);
    m.r_VB_G = TurningToGlobal(b, m.r_VB_T);
    m.R_VG = Mul(b.rot, m.R_VT);
}

// Turns the orientation by the body-frame turn rate over dt.
void Turn(MotionState& m, double dt) {
    double rate = Length(m.w_V);
    if (rate == 0.0) return;
    m.R_VG = Orthonormalise(Mul(m.R_VG, AxisRotation(m.w_V, rate * dt)));
}

// The ground's velocity and the lowest point's height, kept inside this file
// (the exported ones below cannot be inlined into the resting step).
VECTOR3 GroundVelocityHere(World& w, const VesselRec& v, const VECTOR3& pos) {
    return v.body >= 0 ? GroundVelocity(w.Body(v.body), pos) : Zero3();
}

double Height(const VesselRec& v, const VECTOR3& point) {
    if (v.body < 0) return point.y;
    return Length(point) - BodyAt(v.body).radius;
}

double LowestHere(const VesselRec& v, const VECTOR3& pos) {
    const MotionState& m = v.motion;
    if (!v.def.hasTouchdown) return Height(v, pos) - v.standHeight;
    double low = 0;
    for (int i = 0; i < 3; ++i) {
        double h = Height(v, Mul(m.R_VG, v.def.touchdown[i]) + pos);
        if (i == 0 || h < low) low = h;
    }
    return low;
}

}  // namespace

VECTOR3 UpAt(const VesselRec& v, const VECTOR3& pos) { return UpHere(v, pos); }

double HeightAbove(const VesselRec& v, const VECTOR3& point) { return Height(v, point); }

double LowestPoint(const VesselRec& v) { return LowestHere(v, v.motion.r_VB_G); }

double LowestPointAt(const VesselRec& v, const VECTOR3& pos) { return LowestHere(v, pos); }

GroundClearance ClearanceOf(const VesselRec& v) {
    GroundClearance out;
    out.flat = v.body < 0;
    if (out.flat) {
        out.bound = GroundReach(v);
        return out;
    }
    const double clear = BodyAt(v.body).radius + GroundReach(v);
    out.bound = clear > 0 ? clear * clear : 0.0;
    return out;
}

void SetOnGround(VesselRec& v) { Lift(v, LowestPoint(v)); }

VECTOR3 GroundVelocityAt(World& w, const VesselRec& v, const VECTOR3& pos) { return GroundVelocityHere(w, v, pos); }

void World::HoldOnGround(VesselRec& v) {
    if (v.body < 0) return;
    MotionState& m = v.motion;
    const BodyState& b = Body(v.body);
    m.r_VB_T = GlobalToTurning(b, m.r_VB_G);
    m.R_VT = Mul(Transpose(b.rot), m.R_VG);
}

void World::PlaceResting(VesselRec& v) {
    MotionState& m = v.motion;
    m.resting = true;
    m.groundContact = true;
    m.justLanded = false;
    m.w_V = Zero3();
    Lift(v, LowestPoint(v));
    m.v_VB_G = GroundVelocityAt(*this, v, m.r_VB_G);
    HoldOnGround(v);
}

void SettleAfterTouchdown(World& w, VesselRec& v) {
    MotionState& m = v.motion;
    if (!m.resting || !m.justLanded) return;
    m.justLanded = false;
    m.w_V = Zero3();
    m.v_VB_G = GroundVelocityHere(w, v, m.r_VB_G);
}

bool StayOnGround(World& w, VesselRec& v, const VECTOR3& lift_G, double step) {
    MotionState& m = v.motion;
    // Its velocity relative to the ground, taken before the ground turns
    // on: what a velocity set from outside slides it by.
    VECTOR3 slide = m.v_VB_G - GroundVelocityHere(w, v, m.r_VB_G);
    if (Length(slide) < kRestingSpeed) slide = Zero3();
    Carry(w, v);
    const VECTOR3 up = UpHere(v, m.r_VB_G);
    if (Dot(lift_G, up) > 0) {
        // Lifted off: with the ground's velocity.
        m.v_VB_G = GroundVelocityHere(w, v, m.r_VB_G) + slide;
        m.resting = false;
        return false;
    }
    slide = slide - up * Dot(slide, up);
    m.groundContact = true;
    // Standing still: the ground pose holds exactly, unless the vessel's
    // lowest point moved (its touchdown points changed).
    if (slide.x == 0 && slide.y == 0 && slide.z == 0 && m.w_V.x == 0 && m.w_V.y == 0 && m.w_V.z == 0) {
        const double low = LowestHere(v, m.r_VB_G);
        if (std::fabs(low) > kRestingTolerance) {
            Lift(v, low);
            w.HoldOnGround(v);
        }
        m.v_VB_G = GroundVelocityHere(w, v, m.r_VB_G);
        return true;
    }
    m.r_VB_G += slide * step;
    Turn(m, step);
    Lift(v, LowestHere(v, m.r_VB_G));
    w.HoldOnGround(v);
    m.v_VB_G = GroundVelocityHere(w, v, m.r_VB_G) + slide;
    return true;
}

bool StandsWhereItStood(World& w, VesselRec& v, const GroundPose& stood) {
    if (LowestHere(v, v.motion.r_VB_G) > 0) return false;
    MotionState& m = v.motion;
    m.r_VB_G = stood.r_VB_G;
    m.v_VB_G = stood.v_VB_G;
    m.R_VG = stood.R_VG;
    m.resting = true;
    m.groundContact = true;
    m.w_V = Zero3();
    w.HoldOnGround(v);
    return true;
}

bool ComeDown(World& w, VesselRec& v) {
    v.motion.groundContact = false;
    if (LowestHere(v, v.motion.r_VB_G) > 0) return false;
    SetDown(w, v, 0);
    return true;
}

void SetDown(World& w, VesselRec& v, double beforeEnd) {
    MotionState& m = v.motion;
    if (v.body >= 0 && beforeEnd > 0) {
        const BodyState& b = w.Body(v.body);
        // In left-handed axes a turn at a positive rate is the right-handed
        // turn backwards about the pole (GroundVelocity).
        const MATRIX3 turn = AxisRotation(b.pole, -b.rate * beforeEnd);
        m.r_VB_G = Mul(turn, m.r_VB_G);
        m.v_VB_G = Mul(turn, m.v_VB_G);
        m.R_VG = Mul(turn, m.R_VG);
    }
    Lift(v, LowestHere(v, m.r_VB_G));
    m.resting = true;
    m.groundContact = true;
    m.justLanded = true;
    w.HoldOnGround(v);
    char text[96];
    std::snprintf(text, sizeof text, "on %s at %.2f m/s", v.body >= 0 ? BodyAt(v.body).name : "the ground",
                  Length(m.v_VB_G - GroundVelocityHere(w, v, m.r_VB_G)));
    w.EmitAt(w.simTime - beforeEnd, "touchdown", v.name, text);
}

}  // namespace sim

// Motion of the vessels in one frame, in this order (StepMotion):
// 1. the members of each assembly (docked or attached vessels) give their
//    mass, thrust and torque to its leader (Assembly.cpp); only leaders
//    move by themselves;
// 2. each leader moves: the forces at the start of its step (VesselForces.h:
//    the pulls, the air's forces and the thrust, Thrust.h), then the ground
//    holds it (Ground.h) or it flies the step (the world's integrator,
//    Integrator.h), spins (torque, then rotational drag) and may come down;
// 3. a vessel in flight that left its body's sphere of influence, or
//    entered a moon's, changes to the body whose sphere is the smallest that
//    holds it;
// 4. every member takes its place and velocity from its leader.
//
// Frames:
// - The flat world (no body): uniform gravity along -y and a flat ground at
//   y = 0. Its integration is exact for uniform gravity.
// - A body: the forces of VesselForces.h and a spherical ground of its mean
//   radius; "up" is along the radius. Positions and velocities are relative
//   to the body's centre, in the global axes, so the body's own motion
//   carries its vessels.
#include "world/Motion.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "world/Assembly.h"
#include "world/Ground.h"
#include "world/HostMath.h"
#include "world/Integrator.h"
#include "world/World.h"
#include "world/forces/Drag.h"
#include "world/forces/Gravity.h"
#include "world/forces/Oblateness.h"

namespace sim {

VECTOR3 World::GlobalPos(const VesselRec& v) { return v.body >= 0 ? Body(v.body).pos + v.motion.r_VB_G : v.motion.r_VB_G; }
VECTOR3 World::GlobalVel(const VesselRec& v) { return v.body >= 0 ? Body(v.body).vel + v.motion.v_VB_G : v.motion.v_VB_G; }

// Within one frame the difference is taken directly: no large numbers.
VECTOR3 World::RelativePos(const VesselRec& a, const VesselRec& b) {
    return a.body == b.body ? a.motion.r_VB_G - b.motion.r_VB_G : GlobalPos(a) - GlobalPos(b);
}
VECTOR3 World::RelativeVel(const VesselRec& a, const VesselRec& b) {
    return a.body == b.body ? a.motion.v_VB_G - b.motion.v_VB_G : GlobalVel(a) - GlobalVel(b);
}

namespace {

const double kMaxTurnPerPart = 0.1;  // rad of spin per part of a step
const int kMaxParts = 1000;

// Turn rate from the body-frame angular momentum; an axis without inertia
// keeps the rate it had (nothing can change it).
VECTOR3 RateFrom(const VECTOR3& momentum, const VECTOR3& inertia, const VECTOR3& rate) {
    return _V(inertia.x > 0 ? momentum.x / inertia.x : rate.x, inertia.y > 0 ? momentum.y / inertia.y : rate.y,
              inertia.z > 0 ? momentum.z / inertia.z : rate.z);
}

const int kMaxMidpointRounds = 30;
double WithinTurnRate(double rate) {
    return rate > kMaxTurnRate ? kMaxTurnRate : rate < -kMaxTurnRate ? -kMaxTurnRate : rate;
}

// Spin over one step: the torque's kick, then a free turn. The turn Q moves
// the orientation R to R·Q and the body-frame angular momentum L to Qᵀ·L, so
// the momentum in the global frame, R·L, changes only by the torque, however
// fast and off-axis the spin. Q turns about the rate at the middle of the
// turn, found by iteration (L in the middle is the mean of L before and
// after); being symmetric in time, this keeps the kinetic energy from
// drifting, and a spin about a principal axis, or any spin of a body with
// equal moments, turns at its exact rate. Parts are at most a tenth of a
// radian of turn.
void Spin(MotionState& m, const VECTOR3& pmi, double mass, const VECTOR3& torque, double step) {
    const VECTOR3 inertia = mass > 0 ? pmi * mass : Zero3();
    const double turn = Length(m.w_V) * step;
    const int parts = turn > kMaxTurnPerPart ? static_cast<int>(std::ceil(turn / kMaxTurnPerPart)) : 1;
    const int bounded = parts < kMaxParts ? parts : kMaxParts;
    const double h = step / bounded;
    VECTOR3 momentum = _V(inertia.x * m.w_V.x, inertia.y * m.w_V.y, inertia.z * m.w_V.z);
    bool turned = false;
    for (int i = 0; i < bounded; ++i) {
        momentum += torque * h;
        VECTOR3 mid = RateFrom(momentum, inertia, m.w_V);
        if (mid.x == 0.0 && mid.y == 0.0 && mid.z == 0.0) {
            m.w_V = mid;
            continue;
        }
        MATRIX3 q = AxisRotation(mid, Length(mid) * h);
        for (int round = 0; round < kMaxMidpointRounds; ++round) {
            const VECTOR3 next = RateFrom((momentum + TMul(q, momentum)) * 0.5, inertia, m.w_V);
            const VECTOR3 change = next - mid;
            if (!(Dot(change, change) > 1e-30 * Dot(mid, mid))) break;
            mid = next;
            q = AxisRotation(mid, Length(mid) * h);
        }
        m.R_VG = Mul(m.R_VG, q);
        momentum = TMul(q, momentum);
        m.w_V = RateFrom(momentum, inertia, m.w_V);
        turned = true;
    }
    if (turned) m.R_VG = Orthonormalise(m.R_VG);
    m.w_V = _V(WithinTurnRate(m.w_V.x), WithinTurnRate(m.w_V.y), WithinTurnRate(m.w_V.z));
}

// Whether any of these is other than zero, NaN included: a bit set beyond
// the sign (-0 is zero).
inline bool AnyNonZero(std::initializer_list<double> values) {
    uint64_t bits = 0;
    for (double d : values) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        bits |= b;
    }
    return (bits << 1) != 0;
}

// Whether the air can do anything to a vessel: drag, rotational drag, or
// thrust that depends on the air's pressure. One that declared none (a
// plain vessel) skips the air's sampling in its step. Worked out again
// only after the vessel declared any of these anew (its thrusters'
// reference figures are fixed when they are created).
bool AirActsOn(VesselRec& v) {
    if (v.airActsKnown) return v.airActs;
    const VesselDefinition& d = v.def;
    bool acts = d.cw[0] != 0 || d.cw[1] != 0 || d.cw[2] != 0 || d.cw[3] != 0 || d.rotDrag.x != 0 ||
                d.rotDrag.y != 0 || d.rotDrag.z != 0;
    for (const ThrusterRec& t : v.thrusters) acts = acts || (t.ispRef > 0 && t.pRef > 0);
    v.airActs = acts;
    v.airActsKnown = true;
    return acts;
}

// What the forces read of a vessel over a body at the start of its step,
// the air at its place included when `withAir` (and the air acts at all),
// the other bodies where they stand at the middle of a step of `step`
// seconds that ends at the frame's date; the mass is the assembly's, set
// once it is known.
// The vessel's own part of a sample: its state and what the air's forces
// read of its shape.
void VesselPartOf(const VesselRec& v, VesselSample& s) {
    const MotionState& m = v.motion;
    s.r_VB_G = m.r_VB_G;
    s.v_VB_G = m.v_VB_G;
    s.R_VG = m.R_VG;
    s.w_V = m.w_V;
    s.cw = v.def.cw;
    s.crossSections = v.def.crossSections;
    s.rotDrag = v.def.rotDrag;
    s.size = v.def.size;
}

void SampleOf(World& w, const VesselRec& v, bool withAir, double step, VesselSample& s) {
    s.b = &w.Body(v.body);
    s.figures = &ForceFiguresOf(v.body);
    s.others = &w.perturbers.Row(w.Bodies(), v.body, step);
    VesselPartOf(v, s);
    if (withAir && w.forces.airCount > 0) SampleAir(s);
}

}  // namespace

double StaticPressure(World& w, const VesselRec& v) {
    if (v.body < 0 || w.forces.airCount == 0) return 0.0;
    VesselSample s;
    SampleOf(w, v, true, w.dt, s);
    return s.air.pressure;
}

namespace {

// Rotational drag over a step: each axis's turn decays as e^(-k t / I).
void Damp(MotionState& m, const VECTOR3& damping, const VECTOR3& pmi, double mass, double step) {
    const double k[3] = {damping.x, damping.y, damping.z};
    const double inertia[3] = {pmi.x * mass, pmi.y * mass, pmi.z * mass};
    double* rate[3] = {&m.w_V.x, &m.w_V.y, &m.w_V.z};
    for (int i = 0; i < 3; ++i)
        if (k[i] > 0 && inertia[i] > 0) *rate[i] *= std::exp(-k[i] * step / inertia[i]);
}

// Moves a vessel in flight to the body whose sphere of influence is the
// smallest that holds it. Only its body's parent and moons can take it over
// (SphereBody); the state is re-expressed about the new centre.
void FollowSphere(World& w, VesselRec& v) {
    if (v.body < 0) return;
    const int to = SphereBody(w.Bodies(), v.body, v.motion.r_VB_G);
    if (to == v.body) return;
    const BodyState &from = w.Body(v.body), &into = w.Body(to);
    v.motion.r_VB_G = v.motion.r_VB_G + (from.pos - into.pos);
    v.motion.v_VB_G = v.motion.v_VB_G + (from.vel - into.vel);
    w.EmitAt(w.simTime, "body", v.name, std::string(BodyAt(v.body).name) + " to " + BodyAt(to).name);
    v.body = to;
}

// Just inside the limits, so that no rounding of the scaling takes a
// component beyond them.
const double kHeldVelocity = kVelocityLimit * (1 - 1e-12);  // m/s
const double kHeldPosition = kPositionLimit * (1 - 1e-12);  // m

// Holds a vessel's motion within what a scenario may give (a pull deep
// inside a body's centre or a long burn could take it beyond), so that
// every state the host saves loads again.
inline void HoldWithinLimits(MotionState& m) {
    const double speed2 = Dot(m.v_VB_G, m.v_VB_G);
    if (!(speed2 <= kVelocityLimit * kVelocityLimit)) m.v_VB_G = m.v_VB_G * (kHeldVelocity / std::sqrt(speed2));
    const double r2 = Dot(m.r_VB_G, m.r_VB_G);
    if (!(r2 <= kPositionLimit * kPositionLimit)) m.r_VB_G = m.r_VB_G * (kHeldPosition / std::sqrt(r2));
}

}  // namespace

namespace {

// The forces on a leader at the start of its step, its assembly's included:
// its mass, moments of inertia per mass and the forces held over the step.
// Plans the frame's propellant; the caller burns it.
struct StartOfStep {
    VesselSample sample;
    StepForces forces;
    ForceSum held;
    double mass = 0;
    VECTOR3 pmi = {{1, 1, 1}};
};

void ForcesAtStart(World& w, VesselRec& v, double step, StartOfStep& s) {
    const MotionState& m = v.motion;
    s.mass = v.Mass();
    s.pmi = v.def.pmi;
    const bool airActs = v.body >= 0 && w.forces.airCount > 0 && AirActsOn(v);
    if (v.body >= 0) {
        SampleOf(w, v, airActs, step, s.sample);
    } else {
        s.sample.R_VG = m.R_VG;
    }
    ThrustSource& thrust = s.sample.thrust;
    if (!v.thrusters.empty() && PlanPropellant(v, step)) {
        thrust.thrusters = v.thrusters.data();
        thrust.thrusterCount = static_cast<int>(v.thrusters.size());
        thrust.propellants = v.propellants.data();
    }
    if (v.followers > 0) JoinAssembly(v, s.mass, thrust.load_V, thrust.loadTorque_V, s.pmi);
    s.sample.mass = s.mass;
    s.held = HeldForces(s.sample, w.forces);
    s.forces.list = &w.forces;
    s.forces.step = step;
    s.forces.vessel = &v;
    s.forces.body = v.body;
    s.forces.lastSubStep = &v.motion.subStep;
    s.forces.lastPull = &v.motion.lastPull;
    if (v.body >= 0) {
        s.forces.sample = &s.sample;
        s.forces.held_G = s.held.acc_G;
        s.forces.bodies = &w.Bodies();
        s.forces.resample = airActs;
    } else {
        s.forces.held_G = _V(0, -w.gravity, 0) + s.held.acc_G;
    }
}

// A leader over a body flies the step with the world's integrator, from
// body to body where it changes spheres inside the step.
const int kMostLegs = 8;

Flight FlyOverBodies(World& w, VesselRec& v, StartOfStep& s, double step) {
    MotionState& m = v.motion;
    Flight flight;
    double from = 0;
    for (int leg = 0; leg < kMostLegs; ++leg) {
        flight = w.integrator(m.r_VB_G, m.v_VB_G, s.forces, from, step);
        if (flight.stop == Flight::Air) {
            char text[96];
            std::snprintf(text, sizeof text, "into the air of %s at %.2f m/s", BodyAt(v.body).name,
                          Length(m.v_VB_G - GroundVelocity(*s.sample.b, m.r_VB_G)));
            w.EmitAt(w.simTime - step + flight.at, "air", v.name, text);
            from = flight.at;
            if (!(from < step)) break;
            continue;
        }
        if (flight.stop != Flight::Sphere) break;
        const int to = SphereBody(w.Bodies(), v.body, m.r_VB_G);
        VECTOR3 r_PB_G, v_PB_G;
        if (to == v.body || !s.sample.others || !s.sample.others->PlaceOf(to, flight.at - step, r_PB_G, v_PB_G)) break;
        // Re-expressed about the new centre where it stands at that time.
        m.r_VB_G = m.r_VB_G - r_PB_G;
        m.v_VB_G = m.v_VB_G - v_PB_G;
        w.EmitAt(w.simTime - step + flight.at, "body", v.name,
                 std::string(BodyAt(v.body).name) + " to " + BodyAt(to).name);
        v.body = to;
        s.sample.b = &w.Body(to);
        s.sample.figures = &ForceFiguresOf(to);
        s.sample.others = &w.perturbers.Row(w.Bodies(), to, step);
        s.forces.body = to;
        s.forces.ForgetPlaces();
        from = flight.at;
        if (!(from < step)) break;
    }
    return flight;
}

// What the lean step reads of the body its vessels fly about: the same for
// all of them in a frame, so taken once, when the first of them asks.
struct CoastBody {
    int body = -1;  // -1: none taken yet
    const BodyForceFigures* f = nullptr;
    const BodyState* b = nullptr;
    // Its row of other bodies, nearest reach first (none: its own body's
    // pull alone).
    const Perturber* firstOther = nullptr;
    const Perturber* endOther = nullptr;
    double gm = 0;
    bool flattened = false;
    double k2 = 0;                 // J2Pull's factor, m⁵/s²
    double px = 0, py = 0, pz = 0; // its pole
    double turnBound = 0;          // step² GM, FlightIntegrator's test of a short step, m³
    double soi2 = 0;  // its sphere of influence's radius squared (infinite for the Sun's), m²
    // Nearer its centre than this (squared), no moon's sphere of influence
    // holds a place: each moon is farther than its sphere plus a margin far
    // above the rounding of the exact test (SphereBody's). 0: no such bound.
    double moonClear2 = 0;  // m²
};

// What the lean step reads of the frame.
struct CoastFrame {
    bool on = false;  // the world's forces and integrator let a vessel take it at this step
    double step = 0;  // s
    CoastBody cb;

    const CoastBody& Of(World& w, int body) {
        if (cb.body != body) Take(w, body);
        return cb;
    }
    void Take(World& w, int body) {
        const BodyTable& t = w.Bodies();  // once: each look checks the table's date
        const BodyState& b = t[body];
        const BodyForceFigures& f = w.forces.figures[body];
        cb.body = body;
        cb.f = &f;
        cb.b = &b;
        cb.firstOther = cb.endOther = nullptr;
        if (w.forces.otherBodies) {
            const PerturberRow& row = w.perturbers.Row(t, body, step);
            cb.firstOther = row.list;
            cb.endOther = row.list + row.count;
        }
        cb.gm = f.gm;
        cb.flattened = w.forces.flattening && f.j2Scale != 0.0;
        cb.k2 = f.j2Scale;
        cb.px = b.pole.x;
        cb.py = b.pole.y;
        cb.pz = b.pole.z;
        cb.turnBound = step * step * f.gm;
        cb.soi2 = b.parent >= 0 ? b.soi * b.soi : std::numeric_limits<double>::infinity();
        cb.moonClear2 = MoonsClear2(t, body);
    }
};

// The step most vessels in orbit take, kept lean: a leader in flight over a
// body, alone, coasting (no thruster on), at a step short against its
// orbit. It is the step MoveVessel takes there with FlightIntegrator
// (velocity Verlet, the pull its last step ended with at its start, the
// air's forces held from the start where the air acts), with the pulls
// inline and no torque to take. False, having changed nothing, for any
// other vessel.
inline bool CoastShort(World& w, VesselRec& v, CoastFrame& c) {
    MotionState& m = v.motion;
    if (!c.on || v.body < 0 || m.resting || m.justLanded || v.followers > 0) return false;
    const double step = c.step;
    if (!v.thrusters.empty() && PlanPropellant(v, step)) return false;
    const CoastBody& cb = c.Of(w, v.body);
    const BodyForceFigures& f = *cb.f;
    const BodyState& b = *cb.b;
    const double r2 = Dot(m.r_VB_G, m.r_VB_G);
    // FlightIntegrator's test of a short step (its turn rate squared).
    if (!(cb.turnBound <= kShortVerletTurn * kShortVerletTurn * r2 * std::sqrt(r2))) return false;
    // The air's forces at the start, held over the step, where it acts
    // (damping_V is read only then).
    double hx = 0, hy = 0, hz = 0;  // m/s²
    VECTOR3 damping_V;
    const bool airActs = w.forces.airCount > 0 && AirActsOn(v);
    const double mass = airActs ? v.Mass() : 0.0;
    if (airActs && w.forces.knownAir) {
        // AddDrag and AddRotationalDrag at the air SampleAir finds here:
        // they read its density alone.
        damping_V = Zero3();
        const double height = std::sqrt(r2) - f.radius;
        const double density = f.air && height <= f.airTop ? AirDensityAt(*f.air, f.surfaceGravity, height) : 0.0;
        if (density > 0) {
            const VECTOR3 airspeed = m.v_VB_G - GroundVelocity(b, m.r_VB_G);
            if (mass > 0) {
                const VECTOR3 drag_G = DragForce_G(density, airspeed, m.R_VG, v.def.cw, v.def.crossSections) * (1.0 / mass);
                hx = drag_G.x;
                hy = drag_G.y;
                hz = drag_G.z;
            }
            if (m.w_V.x != 0.0 || m.w_V.y != 0.0 || m.w_V.z != 0.0)
                damping_V = RotationalDamping_V(density, Length(airspeed), v.def.size, v.def.rotDrag, m.w_V);
        }
    } else if (airActs) {
        // What the air's forces read (SampleOf less the other bodies).
        VesselSample sample;
        sample.b = &b;
        sample.figures = &f;
        VesselPartOf(v, sample);
        sample.mass = mass;
        SampleAir(sample);
        const ForceSum held = HeldForces(sample, w.forces);
        hx = held.acc_G.x;
        hy = held.acc_G.y;
        hz = held.acc_G.z;
        damping_V = held.damping_V;
    }
    // The step in plain numbers, which the compiler keeps in registers (the
    // host's vector type is a union it keeps in memory).
    const double minusGm = -cb.gm;
    const bool flattened = cb.flattened;
    const double k2 = cb.k2;
    const double px = cb.px, py = cb.py, pz = cb.pz;
    // CentralPull and J2Pull (Gravity.h, Oblateness.h).
    auto own = [&](double x, double y, double z, double& ax, double& ay, double& az) {
        const double s2 = x * x + y * y + z * z;
        if (!(s2 > 0)) {
            ax = ay = az = 0;
            return;
        }
        const double s = std::sqrt(s2);
        const double k = minusGm / (s2 * s);
        ax = x * k;
        ay = y * k;
        az = z * k;
        if (!flattened) return;
        const double along = x * px + y * py + z * pz;
        const double j = k2 / (s2 * s2 * s);
        const double q = (1.0 - 5.0 * along * along / s2) * j, p2 = 2.0 * along * j;
        ax += x * q + px * p2;
        ay += y * q + py * p2;
        az += z * q + pz * p2;
    };
    PullMemo& memo = m.lastPull;
    double x = m.r_VB_G.x, y = m.r_VB_G.y, z = m.r_VB_G.z, vx = m.v_VB_G.x, vy = m.v_VB_G.y, vz = m.v_VB_G.z;
    double ax, ay, az;
    if (memo.body == v.body && memo.r_VB_G.x == x && memo.r_VB_G.y == y && memo.r_VB_G.z == z) {
        ax = memo.pull_G.x;
        ay = memo.pull_G.y;
        az = memo.pull_G.z;
    } else {
        own(x, y, z, ax, ay, az);
    }
    const double half = 0.5 * step;
    vx += (ax + hx) * half;
    vy += (ay + hy) * half;
    vz += (az + hz) * half;
    x += vx * half;
    y += vy * half;
    z += vz * half;
    if (cb.firstOther) {
        // OtherBodiesPull (VesselForces.h).
        const double s2 = x * x + y * y + z * z;
        double ox = 0, oy = 0, oz = 0;
        for (const Perturber* p = cb.firstOther; p != cb.endOther && !(s2 < p->reach2); ++p) {
            const double dx = p->r_PB_G.x - x, dy = p->r_PB_G.y - y, dz = p->r_PB_G.z - z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (!(d2 > 0)) continue;
            const double k = p->gm / (d2 * std::sqrt(d2));
            ox += dx * k - p->gmIndirect.x;
            oy += dy * k - p->gmIndirect.y;
            oz += dz * k - p->gmIndirect.z;
        }
        vx += ox * step;
        vy += oy * step;
        vz += oz * step;
    }
    x += vx * half;
    y += vy * half;
    z += vz * half;
    own(x, y, z, ax, ay, az);
    vx += (ax + hx) * half;
    vy += (ay + hy) * half;
    vz += (az + hz) * half;
    memo.r_VB_G = _V(x, y, z);
    memo.pull_G = _V(ax, ay, az);
    memo.body = v.body;
    m.r_VB_G = _V(x, y, z);
    m.v_VB_G = _V(vx, vy, vz);
    // HoldWithinLimits, its squares taken here.
    double end2 = x * x + y * y + z * z;
    if (!(vx * vx + vy * vy + vz * vz <= kVelocityLimit * kVelocityLimit) || !(end2 <= kPositionLimit * kPositionLimit)) {
        HoldWithinLimits(m);
        end2 = Dot(m.r_VB_G, m.r_VB_G);
    }
    if (AnyNonZero({m.w_V.x, m.w_V.y, m.w_V.z})) {
        const double turning = airActs ? mass : v.Mass();
        Spin(m, v.def.pmi, turning, Zero3(), step);
        if (airActs) Damp(m, damping_V, v.def.pmi, turning, step);
    }
    // Clear of the ground when its farthest point from its origin is: no
    // point of it can reach down to the ground.
    const double clear = f.radius + GroundReach(v);
    if (clear > 0 && end2 > clear * clear) {
        m.groundContact = false;
    } else {
        ComeDown(w, v);
    }
    // Its sphere of influence, the test of SphereBody on squared distances:
    // within its body's, outside its body's moons' (at once when nearer
    // its centre than any of them reaches).
    bool inside = end2 < cb.moonClear2 && !(end2 > cb.soi2);
    if (!inside && !(end2 > cb.soi2)) {
        inside = true;
        const BodyTable& t = w.Bodies();
        for (int ch = t.FirstChild(v.body); inside && ch >= 0; ch = t.NextSibling(ch)) {
            const VECTOR3 rc = m.r_VB_G - (t[ch].pos - b.pos);
            inside = !(Dot(rc, rc) < t[ch].soi * t[ch].soi);
        }
    }
    m.sphereChecked = inside && !m.resting;
    return true;
}

// One leader's step: the ground holds it, or it flies.
void MoveVessel(World& w, VesselRec& v, double step) {
    MotionState& m = v.motion;
    m.sphereChecked = false;  // its sphere is for ChangeReferenceBodies to test
    StartOfStep start;
    if (m.justLanded) SettleAfterTouchdown(w, v);
    ForcesAtStart(w, v, step, start);
    if (start.sample.thrust.thrusterCount > 0) BurnPropellant(v);
    const StepForces& forces = start.forces;
    bool lifted = false;
    GroundPose stood;  // where it stood when it lifted off in this step
    if (m.resting) {
        // Whether it lifts off: every pull counts, where it stands.
        const VECTOR3 lift = v.body >= 0 ? forces.Pull(m.r_VB_G) + forces.held_G + forces.MiddlePull(m.r_VB_G)
                                         : forces.held_G;
        if (StayOnGround(w, v, lift, step)) return;
        stood = GroundPose{m.r_VB_G, m.v_VB_G, m.R_VG};
        lifted = true;
    }
    const Flight flight = v.body >= 0 ? FlyOverBodies(w, v, start, step) : UniformFlight(m.r_VB_G, m.v_VB_G, forces, 0, step);
    HoldWithinLimits(m);
    Spin(m, start.pmi, start.mass, start.held.torque_V, step);
    if (v.body >= 0) Damp(m, start.held.damping_V, start.pmi, start.mass, step);
    if (flight.stop == Flight::Ground) {
        SetDown(w, v, step - flight.at);
    } else if (!(lifted && StandsWhereItStood(w, v, stood))) {
        ComeDown(w, v);
    }
}

}  // namespace

void World::StepMotion(double step) {
    if (anyMembers) GatherAssemblies(step);
    CoastFrame coast;
    coast.on = forces.knownPulls && integrator == FlightIntegrator && step <= kShortVerletStep;
    coast.step = step;
    // The passes after the motion walk the list again only for what they
    // do: a vessel the motion did not find inside its sphere, a member.
    bool anyUnchecked = false, anyMember = false;
    for (const auto& rec : live) {
        VesselRec& v = *rec;
        if (v.follow.leader) {
            anyMember = true;
            continue;
        }
        if (!CoastShort(*this, v, coast)) MoveVessel(*this, v, step);
        anyUnchecked = anyUnchecked || !(v.motion.sphereChecked || v.motion.resting);
    }
    if (anyUnchecked) ChangeReferenceBodies();
    if (anyMember) CarryMembers();
    anyMembers = anyMember;
}

void World::CarryMembers() {
    for (const auto& rec : live) {
        if (!rec->follow.leader) continue;
        if (VesselRec* leader = Find(reinterpret_cast<OBJHANDLE>(rec->follow.leader))) SyncFollower(*rec, *leader);
    }
}

void World::ChangeReferenceBodies() {
    for (const auto& rec : live) {
        // (The lean step found it inside its sphere in this frame's motion.)
        if (!rec->motion.sphereChecked && !rec->follow.leader && !rec->motion.resting) FollowSphere(*this, *rec);
    }
}

void World::SyncFollower(VesselRec& f, const VesselRec& leader) {
    const MotionState& lm = leader.motion;
    MotionState& fm = f.motion;
    f.body = leader.body;
    fm.r_VB_G = Mul(lm.R_VG, f.follow.offset) + lm.r_VB_G;
    fm.R_VG = Mul(lm.R_VG, f.follow.relRot);
    fm.v_VB_G = lm.v_VB_G;
    fm.w_V = TMul(f.follow.relRot, lm.w_V);
    HoldWithinLimits(fm);
    // Carried, not standing: the leader holds it.
    fm.resting = false;
    fm.groundContact = false;
    fm.justLanded = false;
}

void World::SyncFollowers(const VesselRec& leader) {
    if (leader.followers == 0) return;
    for (const auto& rec : live)
        if (rec->follow.leader == leader.id) SyncFollower(*rec, leader);
}

void World::AfterPoseChange(VesselRec& v) {
    MotionState& m = v.motion;
    if (m.resting) {
        SetOnGround(v);
        HoldOnGround(v);
    }
    if (v.follow.leader) {
        if (VesselRec* leader = Find(reinterpret_cast<OBJHANDLE>(v.follow.leader))) {
            v.follow.offset = TMul(leader->motion.R_VG, RelativePos(v, *leader));
            v.follow.relRot = Mul(Transpose(leader->motion.R_VG), m.R_VG);
        }
    } else {
        SyncFollowers(v);
    }
}

bool HoldableStatus(const VESSELSTATUS& status) {
    const double rates[] = {status.vrot.x, status.vrot.y, status.vrot.z};
    for (double rate : rates) {
        if (!(std::fabs(rate) <= kMaxTurnRate)) return false;
    }
    const double others[] = {status.arot.x, status.arot.y, status.arot.z, status.fuel, status.eng_main,
                             status.eng_hovr};
    for (double value : others) {
        if (!std::isfinite(value)) return false;
    }
    return Length(status.rpos) <= kPositionLimit && Length(status.rvel) <= kVelocityLimit;
}

void World::ApplyStatus(VesselRec& v, const VESSELSTATUS& status) {
    MotionState& m = v.motion;
    v.body = BodyOfHandle(status.rbody);
    m.r_VB_G = status.rpos;
    m.v_VB_G = status.rvel;
    // The simulator's angles and turn rates (HostMath.h).
    m.R_VG = ArotToMatrix(status.arot);
    m.w_V = SimulatorRate(status.vrot);
    m.resting = false;
    m.groundContact = false;
    m.justLanded = false;
    if (!v.propellants.empty()) {
        double f = status.fuel < 0 ? 0 : (status.fuel > 1 ? 1 : status.fuel);
        v.propellants[0].mass = f * v.propellants[0].maxMass;
    }
    double mainLevel = status.eng_main;
    if (const ThrusterGroupRec* g = v.Group(mainLevel >= 0 ? THGROUP_MAIN : THGROUP_RETRO))
        for (int t : g->thrusters) v.thrusters[static_cast<size_t>(t)].level = std::fmin(std::fabs(mainLevel), 1.0);
    if (const ThrusterGroupRec* g = v.Group(THGROUP_HOVER))
        for (int t : g->thrusters)
            v.thrusters[static_cast<size_t>(t)].level = std::fmin(std::fmax(status.eng_hovr, 0.0), 1.0);
    if (status.status == 1) PlaceResting(v);
    AfterPoseChange(v);
}

}  // namespace sim

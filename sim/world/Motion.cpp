// Motion of the vessels in one frame: thrust and propellant, linear and
// angular velocity, and the pull and ground of the vessel's frame.
//
// Frames:
// - The flat world (no body): uniform gravity along -y and a flat ground at
//   y = 0. Its integration is exact for uniform gravity.
// - A body: the forces of VesselForces.h (the pull of the body, its
//   flattening and the other bodies; the body's air) and a spherical ground
//   of its mean radius; "up" is along the radius. Positions and velocities
//   are relative to the body's centre, in the global axes, so the body's own
//   motion carries its vessels. Velocity Verlet keeps orbits (energy and
//   semi-major axis) from drifting: the body's own pull is taken at both
//   ends of a step, the other bodies' once, at its middle (a kick of the
//   whole step between the two halves of the drift: second order too, at
//   the cost of one evaluation), the air's forces once, at its start (they
//   change over seconds, not within a step); rotational drag damps the turn
//   after the spin.
//   A vessel that leaves its body's sphere of influence, or enters a moon's,
//   changes to the body whose sphere is the smallest that holds it.
//
// Ground rules (with "height" measured along "up"):
// - A vessel in flight whose lowest point (touchdown points, or its origin,
//   less its stand height, without them) reaches the ground comes down in
//   that frame: it is set on the ground, touches it, and still reports the
//   velocity it came down with.
// - From the next frame it rests: velocity and turn rate 0 relative to the
//   ground, which carries it round as its body turns (it keeps longitude,
//   latitude and heading). A resting vessel stays resting unless its thrust
//   lifts it (net acceleration upward); it leaves with the ground's velocity.
//   Thrust along the ground does not move it (the ground holds it); a
//   velocity set from outside slides it along the ground, and a turn rate set
//   from outside turns it where it stands.
// - Assemblies (docked or attached vessels): every member but the leader
//   keeps its pose relative to the leader and takes its velocity; only the
//   leader is integrated, with the mass, thrust and torque of all members,
//   and only it stands on the ground (the others are carried: no ground
//   contact).
#include "world/Motion.h"

#include <cmath>

#include "world/Assembly.h"
#include "world/forces/Drag.h"
#include "world/HostMath.h"
#include "world/World.h"

namespace sim {

VECTOR3 UpAt(const VesselRec& v, const VECTOR3& pos) {
    if (v.body < 0) return _V(0, 1, 0);
    const double r = Length(pos);
    return r > 0 ? pos * (1.0 / r) : _V(0, 1, 0);
}

// Height of a point of the vessel's frame above its ground.
double HeightAbove(const VesselRec& v, const VECTOR3& point) {
    if (v.body < 0) return point.y;
    return Length(point) - BodyAt(v.body).radius;
}

VECTOR3 World::GlobalPos(const VesselRec& v) { return v.body >= 0 ? Body(v.body).pos + v.motion.pos : v.motion.pos; }
VECTOR3 World::GlobalVel(const VesselRec& v) { return v.body >= 0 ? Body(v.body).vel + v.motion.vel : v.motion.vel; }

// Within one frame the difference is taken directly: no large numbers.
VECTOR3 World::RelativePos(const VesselRec& a, const VesselRec& b) {
    return a.body == b.body ? a.motion.pos - b.motion.pos : GlobalPos(a) - GlobalPos(b);
}
VECTOR3 World::RelativeVel(const VesselRec& a, const VesselRec& b) {
    return a.body == b.body ? a.motion.vel - b.motion.vel : GlobalVel(a) - GlobalVel(b);
}

void World::HoldOnGround(VesselRec& v) {
    if (v.body < 0) return;
    MotionState& m = v.motion;
    const BodyState& b = Body(v.body);
    m.groundPos = GlobalToTurning(b, m.pos);
    m.groundRot = Mul(Transpose(b.rot), m.rot);
}

double LowestPoint(const VesselRec& v) {
    const MotionState& m = v.motion;
    if (!v.def.hasTouchdown) return HeightAbove(v, m.pos) - v.standHeight;
    double low = 0;
    for (int i = 0; i < 3; ++i) {
        double h = HeightAbove(v, Mul(m.rot, v.def.touchdown[i]) + m.pos);
        if (i == 0 || h < low) low = h;
    }
    return low;
}

// A thruster without a resource, or with an empty one, gives no thrust; an
// Isp of 0 burns nothing. When a resource cannot feed a whole frame, its
// thrusters get the share that it can. In air (static pressure in Pa) a
// thruster that declared pressure figures gives its share of the vacuum
// thrust for the same propellant flow (ThrustShareInAir).
void VesselThrust(VesselRec& v, double dt, double pressure, VECTOR3& force, VECTOR3& torque) {
    force = Zero3();
    torque = Zero3();
    if (v.thrusters.empty()) return;
    for (PropellantRec& p : v.propellants) p.demand = 0;
    for (const ThrusterRec& t : v.thrusters) {
        double f = t.level * t.max0;
        if (f <= 0 || t.propellant < 0) continue;
        PropellantRec& p = v.propellants[static_cast<size_t>(t.propellant)];
        if (t.isp > 0 && p.efficiency > 0) p.demand += f / (t.isp * p.efficiency) * dt;
    }
    for (const ThrusterRec& t : v.thrusters) {
        double f = t.level * t.max0;
        if (f <= 0 || t.propellant < 0) continue;
        const PropellantRec& p = v.propellants[static_cast<size_t>(t.propellant)];
        if (p.mass <= 0) continue;
        if (p.demand > p.mass) f *= p.mass / p.demand;
        if (pressure > 0) f *= ThrustShareInAir(t.isp, t.ispRef, t.pRef, pressure);
        VECTOR3 fv = t.unitDir * f;
        force += fv;
        torque += Cross(t.pos, fv);
    }
    for (PropellantRec& p : v.propellants) {
        p.mass -= p.demand < p.mass ? p.demand : p.mass;
    }
}

namespace {

// Turns the orientation by the body-frame turn rate over dt.
void Turn(MotionState& m, double dt) {
    double rate = Length(m.angVel);
    if (rate == 0.0) return;
    m.rot = Orthonormalise(Mul(m.rot, AxisRotation(m.angVel, rate * dt)));
}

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
    const double turn = Length(m.angVel) * step;
    const int parts = turn > kMaxTurnPerPart ? static_cast<int>(std::ceil(turn / kMaxTurnPerPart)) : 1;
    const int bounded = parts < kMaxParts ? parts : kMaxParts;
    const double h = step / bounded;
    VECTOR3 momentum = _V(inertia.x * m.angVel.x, inertia.y * m.angVel.y, inertia.z * m.angVel.z);
    bool turned = false;
    for (int i = 0; i < bounded; ++i) {
        momentum += torque * h;
        VECTOR3 mid = RateFrom(momentum, inertia, m.angVel);
        if (mid.x == 0.0 && mid.y == 0.0 && mid.z == 0.0) {
            m.angVel = mid;
            continue;
        }
        MATRIX3 q = AxisRotation(mid, Length(mid) * h);
        for (int round = 0; round < kMaxMidpointRounds; ++round) {
            const VECTOR3 next = RateFrom((momentum + TMul(q, momentum)) * 0.5, inertia, m.angVel);
            const VECTOR3 change = next - mid;
            if (!(Dot(change, change) > 1e-30 * Dot(mid, mid))) break;
            mid = next;
            q = AxisRotation(mid, Length(mid) * h);
        }
        m.rot = Mul(m.rot, q);
        momentum = TMul(q, momentum);
        m.angVel = RateFrom(momentum, inertia, m.angVel);
        turned = true;
    }
    if (turned) m.rot = Orthonormalise(m.rot);
    m.angVel = _V(WithinTurnRate(m.angVel.x), WithinTurnRate(m.angVel.y), WithinTurnRate(m.angVel.z));
}

// Whether the air can do anything to a vessel: drag, rotational drag, or
// thrust that depends on the air's pressure. One that declared none (a
// plain vessel) skips the air's sampling in its step.
bool AirActsOn(const VesselRec& v) {
    const VesselDefinition& d = v.def;
    if (d.cw[0] != 0 || d.cw[1] != 0 || d.cw[2] != 0 || d.cw[3] != 0) return true;
    if (d.rotDrag.x != 0 || d.rotDrag.y != 0 || d.rotDrag.z != 0) return true;
    for (const ThrusterRec& t : v.thrusters)
        if (t.ispRef > 0 && t.pRef > 0) return true;
    return false;
}

// What the forces read of a vessel over a body at the start of its step,
// the air at its place included when `withAir` (and the air acts at all),
// the other bodies where they stand at the middle of a step of `step`
// seconds that ends at the frame's date; the mass is the assembly's, set
// once it is known.
VesselSample SampleOf(World& w, const VesselRec& v, bool withAir, double step) {
    const MotionState& m = v.motion;
    VesselSample s;
    s.b = &w.Body(v.body);
    s.figures = &ForceFiguresOf(v.body);
    s.others = &w.perturbers.Row(w.Bodies(), v.body, step);
    s.r_VB_G = m.pos;
    s.v_VB_G = m.vel;
    s.R_VG = m.rot;
    s.w_V = m.angVel;
    s.cw = v.def.cw;
    s.crossSections = v.def.crossSections;
    s.rotDrag = v.def.rotDrag;
    s.size = v.def.size;
    if (withAir && w.forces.airCount > 0) SampleAir(s);
    return s;
}

}  // namespace

double StaticPressure(World& w, const VesselRec& v) {
    if (v.body < 0 || w.forces.airCount == 0) return 0.0;
    return SampleOf(w, v, true, w.dt).air.pressure;
}

namespace {

// Rotational drag over a step: each axis's turn decays as e^(-k t / I).
void Damp(MotionState& m, const VECTOR3& damping, const VECTOR3& pmi, double mass, double step) {
    const double k[3] = {damping.x, damping.y, damping.z};
    const double inertia[3] = {pmi.x * mass, pmi.y * mass, pmi.z * mass};
    double* rate[3] = {&m.angVel.x, &m.angVel.y, &m.angVel.z};
    for (int i = 0; i < 3; ++i)
        if (k[i] > 0 && inertia[i] > 0) *rate[i] *= std::exp(-k[i] * step / inertia[i]);
}

// The ground's velocity at a place of the vessel's frame.
VECTOR3 GroundVelocityAt(World& w, const VesselRec& v, const VECTOR3& pos) {
    return v.body >= 0 ? GroundVelocity(w.Body(v.body), pos) : Zero3();
}

// Puts a resting vessel where the turning ground has carried it.
void Carry(World& w, VesselRec& v) {
    if (v.body < 0) return;
    MotionState& m = v.motion;
    const BodyState& b = w.Body(v.body);
    m.pos = TurningToGlobal(b, m.groundPos);
    m.rot = Mul(b.rot, m.groundRot);
}

// Moves a vessel in flight to the body whose sphere of influence is the
// smallest that holds it. Only its body's parent and moons can take it over
// (SphereBody); the state is re-expressed about the new centre.
void FollowSphere(World& w, VesselRec& v) {
    if (v.body < 0) return;
    const int to = SphereBody(w.Bodies(), v.body, v.motion.pos);
    if (to == v.body) return;
    const BodyState &from = w.Body(v.body), &into = w.Body(to);
    v.motion.pos = v.motion.pos + (from.pos - into.pos);
    v.motion.vel = v.motion.vel + (from.vel - into.vel);
    v.body = to;
}

// A resting vessel whose lowest point is this close to the ground (m) stays
// where the ground holds it: rounding of the turning body's frame is not
// taken for a change of its touchdown points.
const double kRestingTolerance = 1e-6;
// Below this speed over the ground (m/s) a resting vessel stands still: the
// slow turn of a body's pole is not taken for a push.
const double kRestingSpeed = 1e-6;

// Just inside the limits, so that no rounding of the scaling takes a
// component beyond them.
const double kHeldVelocity = kVelocityLimit * (1 - 1e-12);  // m/s
const double kHeldPosition = kPositionLimit * (1 - 1e-12);  // m

// Holds a vessel's motion within what a scenario may give (a pull deep
// inside a body's centre or a long burn could take it beyond), so that
// every state the host saves loads again.
void HoldWithinLimits(MotionState& m) {
    const double speed2 = Dot(m.vel, m.vel);
    if (!(speed2 <= kVelocityLimit * kVelocityLimit)) m.vel = m.vel * (kHeldVelocity / std::sqrt(speed2));
    const double r2 = Dot(m.pos, m.pos);
    if (!(r2 <= kPositionLimit * kPositionLimit)) m.pos = m.pos * (kHeldPosition / std::sqrt(r2));
}

// Sets the vessel on the ground where its lowest point is `low` above it.
void Lift(VesselRec& v, double low) {
    MotionState& m = v.motion;
    m.pos = m.pos - UpAt(v, m.pos) * low;
}

}  // namespace

void World::StepMotion(double step) {
    GatherAssemblies(step);
    for (const auto& rec : live) {
        VesselRec& v = *rec;
        MotionState& m = v.motion;
        if (v.follow.leader) continue;

        double mass = v.Mass();
        const bool overBody = v.body >= 0;
        VesselSample sample;
        if (overBody) sample = SampleOf(*this, v, AirActsOn(v), step);
        VECTOR3 force, torque, pmi = v.def.pmi;
        VesselThrust(v, step, sample.air.pressure, force, torque);
        if (v.followers > 0) JoinAssembly(v, mass, force, torque, pmi);
        sample.mass = mass;
        const ForceSum air = overBody ? AirForces(sample, forces) : ForceSum();
        // Held over the step: the air's forces and the thrust.
        const VECTOR3 thrust = mass > 0 ? Mul(m.rot, force) * (1.0 / mass) : Zero3();
        const VECTOR3 held = (overBody ? air.acc_G : _V(0, -gravity, 0)) + thrust;
        const VECTOR3 acc = (overBody ? PullAt(sample, forces) : Zero3()) + held;

        if (m.resting) {
            // Its velocity relative to the ground, taken before the ground
            // turns on: what a velocity set from outside slides it by.
            VECTOR3 slide = m.justLanded ? Zero3() : m.vel - GroundVelocityAt(*this, v, m.pos);
            if (m.justLanded) {
                m.angVel = Zero3();
                m.justLanded = false;
            }
            if (Length(slide) < kRestingSpeed) slide = Zero3();
            Carry(*this, v);
            const VECTOR3 up = UpAt(v, m.pos);
            // Whether it lifts off: the other bodies' pull counts too, where
            // it stands.
            const VECTOR3 lift = overBody ? acc + MiddlePullAt(sample, forces) : acc;
            if (Dot(lift, up) <= 0) {
                slide = slide - up * Dot(slide, up);
                m.groundContact = true;
                // Standing still: the ground pose holds exactly, unless the
                // vessel's lowest point moved (its touchdown points changed).
                if (slide.x == 0 && slide.y == 0 && slide.z == 0 && m.angVel.x == 0 && m.angVel.y == 0 &&
                    m.angVel.z == 0) {
                    const double low = LowestPoint(v);
                    if (std::fabs(low) > kRestingTolerance) {
                        Lift(v, low);
                        HoldOnGround(v);
                    }
                    m.vel = GroundVelocityAt(*this, v, m.pos);
                    continue;
                }
                m.pos += slide * step;
                Turn(m, step);
                Lift(v, LowestPoint(v));
                HoldOnGround(v);
                m.vel = GroundVelocityAt(*this, v, m.pos) + slide;
                continue;
            }
            // Lifted off: with the ground's velocity.
            m.vel = GroundVelocityAt(*this, v, m.pos) + slide;
            m.resting = false;
        }

        if (v.body < 0) {
            m.pos += m.vel * step + acc * (0.5 * step * step);
            m.vel += acc * step;
        } else {
            // Velocity Verlet: half a kick, a drift, half a kick at the new
            // place; the drift split at its middle by the other bodies' kick.
            m.vel += acc * (0.5 * step);
            m.pos += m.vel * (0.5 * step);
            sample.r_VB_G = m.pos;
            m.vel += MiddlePullAt(sample, forces) * step;
            m.pos += m.vel * (0.5 * step);
            sample.r_VB_G = m.pos;
            m.vel += (PullAt(sample, forces) + held) * (0.5 * step);
        }
        HoldWithinLimits(m);
        Spin(m, pmi, mass, torque, step);
        if (overBody) Damp(m, air.damping_V, pmi, mass, step);
        m.groundContact = false;
        double low = LowestPoint(v);
        if (low <= 0) {
            Lift(v, low);
            m.resting = true;
            m.groundContact = true;
            m.justLanded = true;
            HoldOnGround(v);
        } else {
            FollowSphere(*this, v);
        }
    }
    for (const auto& rec : live) {
        if (!rec->follow.leader) continue;
        if (VesselRec* leader = Find(reinterpret_cast<OBJHANDLE>(rec->follow.leader))) SyncFollower(*rec, *leader);
    }
}

void World::SyncFollower(VesselRec& f, const VesselRec& leader) {
    const MotionState& lm = leader.motion;
    MotionState& fm = f.motion;
    f.body = leader.body;
    fm.pos = Mul(lm.rot, f.follow.offset) + lm.pos;
    fm.rot = Mul(lm.rot, f.follow.relRot);
    fm.vel = lm.vel;
    fm.angVel = TMul(f.follow.relRot, lm.angVel);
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

void World::PlaceResting(VesselRec& v) {
    MotionState& m = v.motion;
    m.resting = true;
    m.groundContact = true;
    m.justLanded = false;
    m.angVel = Zero3();
    Lift(v, LowestPoint(v));
    m.vel = GroundVelocityAt(*this, v, m.pos);
    HoldOnGround(v);
}

void World::AfterPoseChange(VesselRec& v) {
    MotionState& m = v.motion;
    if (m.resting) {
        Lift(v, LowestPoint(v));
        HoldOnGround(v);
    }
    if (v.follow.leader) {
        if (VesselRec* leader = Find(reinterpret_cast<OBJHANDLE>(v.follow.leader))) {
            v.follow.offset = TMul(leader->motion.rot, RelativePos(v, *leader));
            v.follow.relRot = Mul(Transpose(leader->motion.rot), m.rot);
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
    m.pos = status.rpos;
    m.vel = status.rvel;
    // The simulator's angles and turn rates (HostMath.h).
    m.rot = ArotToMatrix(status.arot);
    m.angVel = SimulatorRate(status.vrot);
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

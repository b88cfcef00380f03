// Motion of the vessels in one frame: thrust and propellant, linear and
// angular velocity, uniform gravity along -y and a flat ground at y = 0.
//
// Ground rules:
// - A vessel in flight whose lowest point (touchdown points, or its origin
//   without them) reaches y = 0 comes down in that frame: it is set on the
//   ground, touches it, and still reports the velocity it came down with.
// - From the next frame it rests: velocity and turn rate 0. A resting vessel
//   stays resting unless its thrust lifts it (net acceleration upward). Thrust
//   along the ground does not move it (the ground holds it); a velocity set
//   from outside slides it along the ground, and a turn rate set from outside
//   turns it where it stands.
// - Docked pairs: the vessel that follows keeps its pose relative to the
//   other and takes its velocity; only the other one is integrated, and only
//   it stands on the ground (the follower is carried: no ground contact).
#include <cmath>

#include "HostMath.h"
#include "HostModel.h"

namespace sim {

double LowestPoint(const VesselRec& v) {
    const MotionState& m = v.motion;
    if (!v.def.hasTouchdown) return m.pos.y;
    double low = 0;
    for (int i = 0; i < 3; ++i) {
        double y = Mul(m.rot, v.def.touchdown[i]).y + m.pos.y;
        if (i == 0 || y < low) low = y;
    }
    return low;
}

namespace {

// Turns the orientation by the body-frame turn rate over dt.
void Turn(MotionState& m, double dt) {
    double rate = Length(m.angVel);
    if (rate == 0.0) return;
    m.rot = Orthonormalise(Mul(m.rot, AxisRotation(m.angVel, rate * dt)));
}

// Thrust force and torque in the vessel frame; burns the propellant used.
// A thruster without a resource, or with an empty one, gives no thrust; an
// Isp of 0 burns nothing. When a resource cannot feed a whole frame, its
// thrusters get the share that it can.
void Thrust(VesselRec& v, double dt, VECTOR3& force, VECTOR3& torque) {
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
        VECTOR3 fv = t.unitDir * f;
        force += fv;
        torque += Cross(t.pos, fv);
    }
    for (PropellantRec& p : v.propellants) {
        p.mass -= p.demand < p.mass ? p.demand : p.mass;
    }
}

// Angular acceleration from Euler's equations with the inertia PMI × mass; an
// axis without inertia does not turn.
VECTOR3 AngularAcceleration(const VesselRec& v, double mass, const VECTOR3& torque) {
    const VECTOR3& w = v.motion.angVel;
    VECTOR3 inertia = v.def.pmi * mass;
    VECTOR3 gyro = Cross(w, _V(inertia.x * w.x, inertia.y * w.y, inertia.z * w.z));
    VECTOR3 net = torque - gyro;
    return _V(inertia.x > 0 ? net.x / inertia.x : 0, inertia.y > 0 ? net.y / inertia.y : 0,
              inertia.z > 0 ? net.z / inertia.z : 0);
}

}  // namespace

void World::StepMotion(double step) {
    const VECTOR3 g = _V(0, -gravity, 0);
    for (const auto& rec : live) {
        VesselRec& v = *rec;
        MotionState& m = v.motion;
        if (v.dock.follows) continue;

        double mass = v.Mass();
        VECTOR3 force, torque;
        Thrust(v, step, force, torque);
        VECTOR3 acc = g;
        if (mass > 0) acc += Mul(m.rot, force) * (1.0 / mass);

        if (m.resting) {
            if (m.justLanded) {
                m.vel = Zero3();
                m.angVel = Zero3();
                m.justLanded = false;
            }
            if (acc.y <= 0) {
                m.vel.y = 0;
                m.pos += m.vel * step;
                Turn(m, step);
                m.pos.y -= LowestPoint(v);
                m.groundContact = true;
                continue;
            }
            m.resting = false;
        }

        m.pos += m.vel * step + acc * (0.5 * step * step);
        m.vel += acc * step;
        if (mass > 0) m.angVel += AngularAcceleration(v, mass, torque) * step;
        Turn(m, step);
        m.groundContact = false;
        double low = LowestPoint(v);
        if (low <= 0) {
            m.pos.y -= low;
            m.resting = true;
            m.groundContact = true;
            m.justLanded = true;
        }
    }
    for (const auto& rec : live) {
        if (!rec->dock.follows) continue;
        if (VesselRec* leader = Find(reinterpret_cast<OBJHANDLE>(rec->dock.other))) SyncFollowers(*leader);
    }
}

void World::SyncFollowers(const VesselRec& leader) {
    if (!leader.dock.other) return;
    VesselRec* f = Find(reinterpret_cast<OBJHANDLE>(leader.dock.other));
    if (!f || !f->dock.follows || f->dock.other != leader.id) return;
    const MotionState& lm = leader.motion;
    MotionState& fm = f->motion;
    fm.pos = Mul(lm.rot, f->dock.offset) + lm.pos;
    fm.rot = Mul(lm.rot, f->dock.relRot);
    fm.vel = lm.vel;
    fm.angVel = TMul(f->dock.relRot, lm.angVel);
    // Carried, not standing: the one it follows holds it.
    fm.resting = false;
    fm.groundContact = false;
    fm.justLanded = false;
}

void World::PlaceResting(VesselRec& v) {
    MotionState& m = v.motion;
    m.resting = true;
    m.groundContact = true;
    m.justLanded = false;
    m.vel = Zero3();
    m.angVel = Zero3();
    m.pos.y -= LowestPoint(v);
}

void World::AfterPoseChange(VesselRec& v) {
    MotionState& m = v.motion;
    if (m.resting) m.pos.y -= LowestPoint(v);
    if (v.dock.follows) {
        if (VesselRec* leader = Find(reinterpret_cast<OBJHANDLE>(v.dock.other))) {
            v.dock.offset = TMul(leader->motion.rot, m.pos - leader->motion.pos);
            v.dock.relRot = Mul(Transpose(leader->motion.rot), m.rot);
        }
    } else {
        SyncFollowers(v);
    }
}

void World::ApplyStatus(VesselRec& v, const VESSELSTATUS& status) {
    MotionState& m = v.motion;
    m.pos = status.rpos;
    m.vel = status.rvel;
    m.rot = EulerToMatrix(status.arot);
    m.angVel = status.vrot;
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

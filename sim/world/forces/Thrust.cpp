/*
 * Turns thruster levels into force and torque in stages joined by the share and demand fields of
 * the propellant records. PlanPropellant writes both, ThrustOf scales thrust by share and
 * BurnPropellant subtracts demand, so the plan must come first. VesselThrust runs all three in
 * that order, while AddThrust only reads a sample and relies on shares already planned.
 */
#include "world/forces/Thrust.h"

#include "world/HostMath.h"
#include "world/Vessel.h"
#include "world/forces/Drag.h"
#include "world/forces/VesselForces.h"

namespace sim {

bool PlanPropellant(VesselRec& v, double step) {
    for (PropellantRec& p : v.propellants) p.demand = 0;
    bool any = false;
    for (const ThrusterRec& t : v.thrusters) {
        const double f = t.level * t.max0;
        if (f <= 0 || t.propellant < 0) continue;
        any = true;
        PropellantRec& p = v.propellants[static_cast<size_t>(t.propellant)];
        if (t.isp > 0 && p.efficiency > 0) p.demand += f / (t.isp * p.efficiency) * step;
    }
    // Shares keep their earlier values on this path, so they must not be used after a false
    // result.
    if (!any) return false;
    // Mass 2 against demand 8 gives share 0.25; demand 0 on a resource that holds mass gives 1, so
    // a thruster with Isp 0 still thrusts.
    for (PropellantRec& p : v.propellants) p.share = p.mass <= 0 ? 0.0 : p.demand > p.mass ? p.mass / p.demand : 1.0;
    return true;
}

void BurnPropellant(VesselRec& v) {
    // Subtracting the smaller of the two leaves an overdrawn resource at exactly 0.
    for (PropellantRec& p : v.propellants) p.mass -= p.demand < p.mass ? p.demand : p.mass;
}

void ThrustOf(const ThrustSource& source, double pressure, VECTOR3& force_V, VECTOR3& torque_V) {
    force_V = Zero3();
    torque_V = Zero3();
    for (int i = 0; i < source.thrusterCount; ++i) {
        const ThrusterRec& t = source.thrusters[i];
        double f = t.level * t.max0;
        if (f <= 0 || t.propellant < 0) continue;
        const double share = source.propellants[t.propellant].share;
        if (share <= 0) continue;
        if (share < 1) f *= share;
        if (pressure > 0) f *= ThrustShareInAir(t.isp, t.ispRef, t.pRef, pressure);
        const VECTOR3 fv = t.unitDir * f;
        force_V += fv;
        torque_V += Cross(t.pos, fv);
    }
}

void AddThrust(const VesselSample& s, ForceSum& sum) {
    const ThrustSource& t = s.thrust;
    if (t.thrusterCount == 0 && t.load_V.x == 0 && t.load_V.y == 0 && t.load_V.z == 0 && t.loadTorque_V.x == 0 &&
        t.loadTorque_V.y == 0 && t.loadTorque_V.z == 0)
        return;
    VECTOR3 force_V, torque_V;
    ThrustOf(s.thrust, s.air.pressure, force_V, torque_V);
    force_V += s.thrust.load_V;
    torque_V += s.thrust.loadTorque_V;
    sum.torque_V += torque_V;
    // Torque is added whatever the mass; only the acceleration needs this guard against dividing
    // by 0.
    if (s.mass > 0) sum.acc_G += Mul(s.R_VG, force_V) * (1.0 / s.mass);
}

void VesselThrust(VesselRec& v, double step, double pressure, VECTOR3& force_V, VECTOR3& torque_V) {
    force_V = Zero3();
    torque_V = Zero3();
    if (!PlanPropellant(v, step)) return;
    ThrustSource source;
    source.thrusters = v.thrusters.data();
    source.thrusterCount = static_cast<int>(v.thrusters.size());
    source.propellants = v.propellants.data();
    ThrustOf(source, pressure, force_V, torque_V);
    BurnPropellant(v);
}

}  // namespace sim

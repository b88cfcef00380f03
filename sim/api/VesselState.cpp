// VESSEL operations that read or set a vessel's flight state. Positions
// "relative" are relative to the vessel's reference body (in the flat world,
// to the origin of the global frame).
#include <cstring>

#include "world/HostMath.h"
#include "world/Motion.h"
#include "world/World.h"

using sim::VesselRec;
using sim::operator+;
using sim::operator-;

bool VESSEL::GroundContact() const {
    VesselRec* v = Record();
    return v && v->motion.groundContact;
}

// In the flat world the local horizon frame is the global frame: y is up.
// Over a body: x east, y up, z north of the body's own turning frame, and
// the air turns with the ground (FlightData.cpp).
void VESSEL::GetHorizonAirspeedVector(VECTOR3& out) const {
    VesselRec* v = Record();
    // The flat world's horizon frame is the global frame: no call needed.
    if (v && v->body < 0) {
        out = v->motion.v_VB_G;
        return;
    }
    out = v ? sim::HorizonAirspeed(*v) : sim::Zero3();
}

void VESSEL::GetStatus(VESSELSTATUS& status) const {
    std::memset(&status, 0, sizeof status);
    VesselRec* v = Record();
    if (!v) return;
    const sim::MotionState& m = v->motion;
    status.rpos = m.r_VB_G;
    status.rvel = m.v_VB_G;
    // In the simulator's sense, as a vessel written for it expects them.
    status.vrot = sim::SimulatorRate(m.w_V);
    status.arot = sim::MatrixToArot(m.R_VG);
    if (!v->propellants.empty() && v->propellants[0].maxMass > 0)
        status.fuel = v->propellants[0].mass / v->propellants[0].maxMass;
    if (const sim::ThrusterGroupRec* g = v->Group(THGROUP_MAIN))
        if (!g->thrusters.empty()) status.eng_main = v->thrusters[static_cast<size_t>(g->thrusters[0])].level;
    if (const sim::ThrusterGroupRec* g = v->Group(THGROUP_RETRO))
        if (!g->thrusters.empty() && status.eng_main == 0)
            status.eng_main = -v->thrusters[static_cast<size_t>(g->thrusters[0])].level;
    if (const sim::ThrusterGroupRec* g = v->Group(THGROUP_HOVER))
        if (!g->thrusters.empty()) status.eng_hovr = v->thrusters[static_cast<size_t>(g->thrusters[0])].level;
    status.rbody = v->body >= 0 ? sim::BodyHandle(v->body) : sim::kReferenceBody;
    status.status = m.resting ? 1 : 0;
}

void VESSEL::GetRotationMatrix(MATRIX3& R) const {
    VesselRec* v = Record();
    R = v ? v->motion.R_VG : sim::Identity3();
}

void VESSEL::SetRotationMatrix(const MATRIX3& R) const {
    sim::World* w = sim::g_currentWorld;
    VesselRec* v = Record();
    if (!w || !v) return;
    v->motion.R_VG = R;
    w->AfterPoseChange(*v);
}

// In the simulator's sense (the sense of VROT), not the host's motion's.
void VESSEL::GetAngularVel(VECTOR3& avel) const {
    VesselRec* v = Record();
    avel = v ? sim::SimulatorRate(v->motion.w_V) : sim::Zero3();
}

void VESSEL::GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const {
    VesselRec* v = Record();
    rglob = v ? sim::Mul(v->motion.R_VG, rloc) : rloc;
}

void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const {
    VesselRec* v = Record();
    rel = v ? sim::Mul(v->motion.R_VG, local) + v->motion.r_VB_G : local;
}

void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const {
    VesselRec* v = Record();
    sim::World* w = sim::g_currentWorld;
    local = v && w ? sim::TMul(v->motion.R_VG, global - w->GlobalPos(*v)) : global;
}

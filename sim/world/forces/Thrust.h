// The thrust of a vessel's thrusters as a force unit: it reads the levels
// the module set, the share of the frame's demand each resource can feed,
// and the air's static pressure, and adds the force (global axes, per mass)
// and the torque (vessel axes) to the sum.
//
// Propellant is planned and burnt per frame, outside the unit: the plan
// (PlanPropellant) sets what each resource can feed of the frame's demand,
// the burn (BurnPropellant) takes it away once the frame's forces are known.
// A thruster without a resource, or with an empty one, gives no thrust; an
// Isp of 0 burns nothing. When a resource cannot feed a whole frame, its
// thrusters get the share that it can. In air a thruster that declared
// pressure figures gives its share of the vacuum thrust for the same
// propellant flow (ThrustShareInAir, Drag.h).
#pragma once

#include "OrbiterAPI.h"

namespace sim {

struct ThrusterRec;
struct PropellantRec;
struct VesselRec;
struct VesselSample;
struct ForceSum;

// What the thrust unit reads of a vessel.
struct ThrustSource {
    const ThrusterRec* thrusters = nullptr;
    int thrusterCount = 0;
    const PropellantRec* propellants = nullptr;
    // The thrust of an assembly's other members, in this vessel's axes.
    VECTOR3 load_V = {{0, 0, 0}};         // N
    VECTOR3 loadTorque_V = {{0, 0, 0}};   // N·m about this vessel's origin
};

// The frame's demand of each resource over a step and the share of it that
// the resource can feed; false when no thruster gives thrust.
bool PlanPropellant(VesselRec& v, double step);
// Takes the planned demand away (never more than a resource holds).
void BurnPropellant(VesselRec& v);

// Force and torque (vessel axes) of the thrusters at the static pressure
// (Pa), as planned.
void ThrustOf(const ThrustSource& source, double pressure, VECTOR3& force_V, VECTOR3& torque_V);

// The unit: thrust and assembly load at the sample's air pressure.
void AddThrust(const VesselSample& s, ForceSum& sum);

// Plans, measures and burns in one: the force and torque of a vessel's
// thrusters over a step, in its own axes.
void VesselThrust(VesselRec& v, double step, double pressure, VECTOR3& force_V, VECTOR3& torque_V);

}  // namespace sim

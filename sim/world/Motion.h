// The motion's helpers that other parts use: the ground under a vessel and
// "up" (Ground.cpp), the air's pressure (Motion.cpp), and its airspeed and
// flight data (FlightData.cpp); the thrust is a force unit (forces/Thrust.h).
#pragma once

#include "korvan/FlightData.h"
#include "OrbiterAPI.h"

namespace sim {

class World;
struct VesselRec;

// Below this height (m) a vessel set down from outside stands on the ground.
const double kGroundTolerance = 1e-9;

// Height of the vessel's lowest point above its ground (touchdown points, or
// its origin less its stand height without them), m.
double LowestPoint(const VesselRec& v);
// Height of a point of the vessel's frame (from its body's centre) above its
// ground, m.
double HeightAbove(const VesselRec& v, const VECTOR3& point);
// The air's static pressure at a vessel, Pa (0 in vacuum and in the flat world).
double StaticPressure(World& w, const VesselRec& v);
// The direction "up" at a place of the vessel's frame (from its body's centre).
VECTOR3 UpAt(const VesselRec& v, const VECTOR3& pos);
// The vessel's velocity relative to the air in its horizon frame (x east,
// y up, z north; the flat world: global), as VESSEL::GetHorizonAirspeedVector
// reads it, and its flight data (FlightData.cpp).
VECTOR3 HorizonAirspeed(const VesselRec& v);
void VesselFlightData(const VesselRec& v, FlightData& out);

}  // namespace sim

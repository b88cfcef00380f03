// Flight data computed from a state (the readout itself is public:
// korvan/FlightData.h).
#pragma once

#include "korvan/FlightData.h"
#include "OrbiterAPI.h"

namespace sim {

// The figures of a state. `body` is an index into the host's bodies or -1
// for the flat world; `rel` and `vel` are the position and velocity relative
// to the body's centre in the global axes (flat world: global), `rot` the
// vessel's orientation (local to global), `bodyRot` the body's turning frame
// (turning to global; its +y is the pole), `airspeed` what the vessel reads
// as its horizon airspeed, `landed` whether it stands on the ground.
void ComputeFlightData(int body, const VECTOR3& rel, const VECTOR3& vel, const MATRIX3& rot, const MATRIX3& bodyRot,
                       const VECTOR3& airspeed, bool landed, FlightData& out);

}  // namespace sim

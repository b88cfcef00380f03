// The cockpit's instruments beyond the flight lines: when the apsides come,
// where a target body is (distance, relative speed, phase angle), how the
// thrust compares with the weight, and the air's figures in the air.
#pragma once

#include <string>
#include <vector>

#include "cockpit/Autopilot.h"
#include "korvan/Simulation.h"

namespace app {

// Time until the next apoapsis and periapsis of a two-body orbit with
// position `r` and velocity `v` about a centre of gravitational parameter
// `gm`, s; negative when there is none ahead (an open orbit's apoapsis, the
// periapsis of one moving away).
void ApsisTimes(const sim::Vec3& r, const sim::Vec3& v, double gm, double& toApoapsis, double& toPeriapsis);

// Angle from a vessel's place to a target's about the centre both orbit,
// measured in the direction of the vessel's motion, rad (0..2π).
double PhaseAngle(const sim::Vec3& r, const sim::Vec3& v, const sim::Vec3& target);

// The instruments' lines for the focus vessel, each a list of words to fold.
// `degree`: the degree sign the screen writes.
std::vector<std::vector<std::string>> InstrumentLines(sim::Simulation& sim, const sim::VesselInfo& info,
                                                      const sim::FlightData& flight, const HoverState& hover,
                                                      const char* degree);

}  // namespace app

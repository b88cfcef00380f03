// The cockpit's instruments beyond the flight lines: when the apsides come,
// when the reference body changes next and the orbit about the next body,
// where a target is (distance, relative speed; a body's phase angle), how
// the thrust compares with the weight, and the air's figures in the air.
#pragma once

#include <string>
#include <vector>

#include "cockpit/Autopilot.h"
#include "korvan/BodyFacts.h"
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

// What the pilot aims for: a vessel or a body, picked with `;`. Without a
// pick (an empty name) the target is the body a pilot aims for from the
// reference body: the Moon from the Earth, the Earth from the Moon.
struct Target {
    std::string name;
    bool body = false;
};

// What `;` cycles through, in this order: the other vessels nearest first
// (the nearby list's order), then the bodies around the reference body
// nearest first: its moons, the body it orbits and that body's other moons.
std::vector<Target> TargetChoices(sim::Simulation& sim, const std::string& focus);

// The coast ahead of the focus vessel as the host flies it
// (Simulation::ForecastCoast), kept between drawings: it is worked out
// again when the focus or its reference body changes, and otherwise at
// most once a second of wall time (UpdateForecast).
struct ForecastReading {
    std::string vessel, body;  // what it was worked out for
    double simTime = 0;        // when, s of simulation time
    // False when the vessel's orbit about its body reaches neither the edge
    // of the body's sphere of influence nor a moon's sphere: no change of
    // reference body can come, and none was looked for.
    bool lookedAhead = false;
    double horizon = 0;        // s looked ahead
    sim::CoastForecast coast;
    bool outward = false;      // the change is out of the body's sphere into its parent's
};

// Whether the orbit `flight` of a vessel can take it out of its reference
// body's sphere of influence or into a moon's (with a margin for the other
// bodies' pull and the moons' own eccentric orbits), and how far ahead
// the forecast looks then, s.
bool ChangeOfBodyPossible(const sim::FlightData& flight, double mjd, double& horizon);

// Works the forecast out again for the focus vessel.
void UpdateForecast(sim::Simulation& sim, ForecastReading& reading);

// The instruments' lines for the focus vessel, each a list of words to fold.
// `degree`: the degree sign the screen writes.
std::vector<std::vector<std::string>> InstrumentLines(sim::Simulation& sim, const sim::VesselInfo& info,
                                                      const sim::FlightData& flight, const HoverState& hover,
                                                      const Target& target, const ForecastReading& forecast,
                                                      const char* degree);

}  // namespace app

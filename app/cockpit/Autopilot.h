// The cockpit's autopilots: attitude holds flown with the vessel's own
// attitude thrusters and a hover hold flown with its hover engines. They
// steer frame by frame through thruster levels, which the pilot sets as
// `thrust` lines: a recording replays them exactly, like any key.
#pragma once

#include <string>
#include <vector>

#include "korvan/Simulation.h"

namespace app {

// What the attitude autopilot holds. Directions are those of the vessel's
// motion about its reference body's centre, in space (flat world: global):
// prograde along the velocity, normal along r × v (the orbit's angular
// momentum), radial out away from the centre; level puts the nose on the
// horizon and the wings level, keeping the heading.
enum class AttitudeHold { None, KillRotation, Prograde, Retrograde, Normal, Antinormal, RadialOut, RadialIn, Level };
// What the hover autopilot holds: a vertical speed or an altitude.
enum class HoverHold { None, VerticalSpeed, Altitude };

// Short name, as the screen and the status line write it ("prograde").
const char* AttitudeHoldName(AttitudeHold hold);

struct GroupLevel {
    const char* group;
    double level;  // 0..1
};

// What the attitude autopilot learns of the vessel as it flies it: how fast
// each axis' thrusters turn it (rad/s² at full level), from the turn rates
// before and after each frame.
struct AttitudeState {
    bool primed = false;
    double rate[3] = {0, 0, 0};   // rad/s, at the last steering
    double level[3] = {0, 0, 0};  // signed: + raises the axis' rate
    double accel[3] = {0, 0, 0};  // rad/s² at full level; 0: not learnt yet
};

// The attitude thrusters' levels that steer toward the hold for the next
// frame of `dt` s: every rotation group, most at 0. `still`: with
// KillRotation, the vessel no longer turns (that hold ends there). Nothing
// for None or a vessel without a direction to hold (no motion for prograde).
std::vector<GroupLevel> SteerAttitude(AttitudeHold hold, const sim::VesselInfo& info, double dt, AttitudeState& state,
                                      bool& still);

// Angle between the vessel's nose and the direction the hold points it to,
// rad (Level: the larger of the nose's and the wings' tilt); -1 without one.
double AttitudeError(AttitudeHold hold, const sim::VesselInfo& info, const sim::FlightData& flight);

struct HoverState {
    HoverHold hold = HoverHold::None;
    double target = 0;    // m/s up (VerticalSpeed) or m (Altitude)
    double integral = 0;  // the level that balances the weight, as learnt
};

// The hover level for this frame of `dt` s; learns the level that holds.
double SteerHover(HoverState& state, const sim::FlightData& flight, double dt);

// Steps of the hover hold's target on PgUp/PgDn (Shift: a tenth).
constexpr double kHoverSpeedStep = 1.0;     // m/s
constexpr double kHoverAltitudeStep = 10.0; // m

}  // namespace app

// What a pilot reads of a vessel's flight: height, speeds, place and
// attitude over its reference body, and the two-body orbit about it. One
// computation serves the cockpit, the trace, `until` and the run summary, so
// they never disagree.
//
// In the flat world (no body) the ground is the plane y = 0, up is +y and
// the horizon frame is the global frame (x east, y up, z north); there is
// no place on a globe and no orbit.
#pragma once

#include "OrbiterAPI.h"

namespace sim {

struct FlightData {
    // Reference body: its name from the host's body table, "" in the flat
    // world; `bodyIndex` -1 there.
    const char* body = "";
    int bodyIndex = -1;
    double bodyRadius = 0;  // mean radius, m (0 in the flat world)

    double altitude = 0;         // m above the mean radius (flat world: y)
    double speed = 0;            // m/s, relative to the body's centre (flat world: global)
    double verticalSpeed = 0;    // m/s, up positive, relative to the surface
    double horizontalSpeed = 0;  // m/s over the surface
    VECTOR3 airspeed = {{0, 0, 0}};  // relative to the air, horizon frame (x east, y up, z north), m/s
    double airspeedMagnitude = 0;    // m/s
    double density = 0;              // of the air at the vessel, kg/m³ (0: no air, and in the flat world)
    double dynamicPressure = 0;      // ½ ρ |airspeed|², Pa
    double mach = 0;                 // |airspeed| over the speed of sound there (0: no air)

    bool onGlobe = false;  // latitude and longitude mean something
    double latitude = 0;   // rad, north positive
    double longitude = 0;  // rad, east positive

    // Attitude against the local horizon, rad: pitch of the nose above the
    // horizon, bank positive with the right side (+x) down, heading of the
    // nose from north toward east (0..2π).
    double pitch = 0, bank = 0, heading = 0;

    // Osculating two-body elements about the reference body, when the vessel
    // is off the ground near a body.
    bool hasOrbit = false;
    double semiMajorAxis = 0;      // m; negative on an open (hyperbolic) orbit
    double eccentricity = 0;
    double inclination = 0;        // rad, against the body's equator
    double apoapsisAltitude = 0;   // m above the mean radius; infinite on an open orbit
    double periapsisAltitude = 0;  // m above the mean radius
    double period = 0;             // s; infinite on an open orbit
};

}  // namespace sim

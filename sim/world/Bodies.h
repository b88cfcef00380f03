// The celestial bodies built into the host, their places in the global frame,
// orbits given as elements, and the surface frames of landed vessels.
//
// The global frame is the simulator's: ecliptic and equinox of J2000, +y
// toward ecliptic north, left-handed. Each body sits still at a fixed place
// of its own, far from the others; it does not turn, and only its own
// vessels feel its pull (docs/host-bodies.md says what that leaves out).
// Body-fixed longitude and latitude are taken in the global axes: the pole
// along +y, longitude 0 along +x, east toward +z.
#pragma once

#include <string>

#include "OrbiterAPI.h"

namespace sim {

const double kGravitationalConstant = 6.67259e-11;  // m³ kg⁻¹ s⁻²
const double kSecondsPerDay = 86400.0;

struct Body {
    const char* name;
    double mass;              // kg
    double radius;            // mean radius, m
    double rotationPeriod;    // sidereal, s (0: not given); not modelled
    double obliquity;         // rad; not modelled
};

int BodyCount();
const Body& BodyAt(int index);
// Index of the body of that name (ASCII case ignored), -1 if unknown.
int FindBody(const std::string& name);
double BodyGM(int index);          // m³/s²
VECTOR3 BodyPosition(int index);   // global, m
OBJHANDLE BodyHandle(int index);
int BodyOfHandle(OBJHANDLE h);     // -1 if not a body

// Osculating elements: a (m), e, i, Ω, ϖ, L at epoch (radians), epoch (MJD).
struct Elements {
    double a = 0, e = 0, i = 0, lan = 0, lonPeri = 0, meanLon = 0, epoch = 0;
};
// State relative to the body at the date mjd, in the global axes. False with
// a reason when the elements give no orbit.
bool ElementsToState(double gm, const Elements& el, double mjd, VECTOR3& pos, VECTOR3& vel, std::string& error);
// Eccentric (e < 1) or hyperbolic (e > 1) anomaly for a mean anomaly.
double SolveKepler(double meanAnomaly, double e);

// Surface frames. lon, lat in radians.
VECTOR3 SurfaceUp(double lon, double lat);
// Orientation of a vessel standing at lon, lat with its nose (+z) toward the
// heading (radians from north toward east) and +y up.
MATRIX3 HorizonRotation(double lon, double lat, double heading);
// Longitude, latitude and heading of a vessel at relative position rel with
// orientation rot.
void SurfaceCoordinates(const VECTOR3& rel, const MATRIX3& rot, double& lon, double& lat, double& heading);
// Velocity in the local horizon frame (x east, y up, z north).
VECTOR3 HorizonVector(const VECTOR3& rel, const VECTOR3& v);

}  // namespace sim

// The celestial bodies built into the host (their facts: korvan/BodyFacts.h),
// their handles, orbits given as elements, and the surface frames of landed
// vessels. Where the bodies are and how they are turned at a date is the
// body-state table's (BodyStates.h).
//
// The surface conversions work in a body's turning frame (left-handed, the
// pole along +y, longitude 0 along +x, east toward +z): longitude and
// latitude are the body's own, east-positive.
#pragma once

#include <string>

#include "korvan/BodyFacts.h"
#include "OrbiterAPI.h"

namespace sim {

const double kGravitationalConstant = 6.67259e-11;  // m³ kg⁻¹ s⁻²
const double kSecondsPerDay = 86400.0;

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

// Surface frames, all in the body's turning frame. lon, lat in radians.
VECTOR3 SurfaceUp(double lon, double lat);
// Orientation of a vessel standing at lon, lat with its nose (+z) toward the
// heading (radians from north toward east) and +y up.
MATRIX3 HorizonRotation(double lon, double lat, double heading);
// Longitude, latitude and heading of a vessel at position rel (from the
// body's centre) with orientation rot.
void SurfaceCoordinates(const VECTOR3& rel, const MATRIX3& rot, double& lon, double& lat, double& heading);
// Heading (radians from north toward east, in [0, 2π)) of a vessel at lon,
// lat with orientation rot.
double HeadingAt(double lon, double lat, const MATRIX3& rot);
// A vector v in the local horizon frame at rel (x east, y up, z north).
VECTOR3 HorizonVector(const VECTOR3& rel, const VECTOR3& v);

}  // namespace sim

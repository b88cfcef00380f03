// The Earth's turning frame in the host's axes, worked out from published
// figures (not the host's own body model), for checking where landed
// vessels stand and which way they point.
#pragma once

#include <cmath>

#include "korvan/Simulation.h"

namespace earth {

const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;
const double kRadius = 6.37101e6;  // m, the host's mean radius
const double kObliquity = 23.4392911 * kDeg;
const double kJ2000 = 51544.5;  // MJD

// Earth rotation angle (IAU 2000): 2π (0.7790572732640 + 1.00273781191135448 Du),
// Du days of UT1 from J2000, at a date in TT near J2000: UT1 taken as UTC,
// TT less 32.184 s and the 32 leap seconds of 1999 to 2005.
const double kTtMinusUtcNearJ2000 = 64.184;  // s
inline double RotationAngle(double mjd) {
    const double du = mjd - kJ2000 - kTtMinusUtcNearJ2000 / 86400.0;
    return 2 * kPi * std::fmod(0.7790572732640 + 1.00273781191135448 * du, 1.0);
}

// A point fixed on the Earth in the host's axes (ecliptic of J2000,
// x equinox, y ecliptic north, z 90° of longitude), near J2000 where
// precession and nutation stay below 0.01°: the terrestrial point turned by
// the rotation angle about the pole, then tilted by the obliquity.
inline sim::Vec3 Fixed(double lonDeg, double latDeg, double radius, double mjd) {
    const double lon = lonDeg * kDeg + RotationAngle(mjd), lat = latDeg * kDeg;
    const double x = radius * std::cos(lat) * std::cos(lon), y = radius * std::cos(lat) * std::sin(lon),
                 z = radius * std::sin(lat);
    return sim::Vec3{x, -y * std::sin(kObliquity) + z * std::cos(kObliquity),
                     y * std::cos(kObliquity) + z * std::sin(kObliquity)};
}

}  // namespace earth

// The flattening of a body's gravity field: its J2 term about the body's
// pole. The ground stays the sphere of the mean radius; only the pull
// changes.
//
// Frames: r_VB_G is the vessel relative to the body's centre and pole_G the
// body's north pole (a unit vector), both in the global axes. The result is
// an acceleration in the global axes. The term involves no cross product, so
// it reads the same in the left-handed global frame as in a right-handed one.
#pragma once

#include <cmath>

#include "OrbiterAPI.h"
#include "world/HostMath.h"

namespace sim {

// J2 of the bodies that have one here (dimensionless), taken with the body's
// mean radius as reference radius; 0 for any other body. Names as in the
// host's body table (exact case).
double BodyJ2(const char* name);

// -3/2 J2 GM R² / r⁵ ( (1 - 5 z²/r²) r + 2 z p ), z = r·p: the gradient of
// the potential -GM J2 R² / r³ · P2(z/r).
// Inline: every vessel takes it at every stage of its motion.
inline VECTOR3 J2Pull(double gm, double j2, double radius, const VECTOR3& pole_G, const VECTOR3& r_VB_G) {
    const double r2 = Dot(r_VB_G, r_VB_G);
    if (j2 == 0.0 || !(r2 > 0)) return Zero3();
    const double z = Dot(r_VB_G, pole_G);
    const double r5 = r2 * r2 * std::sqrt(r2);
    const double k = -1.5 * j2 * gm * radius * radius / r5;
    return (r_VB_G * (1.0 - 5.0 * z * z / r2) + pole_G * (2.0 * z)) * k;
}

}  // namespace sim

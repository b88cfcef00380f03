// The flattening of a body's gravity field: its J2 term about the body's
// pole. The ground stays the sphere of the mean radius; only the pull
// changes.
//
// Frames: r_VB_G is the vessel relative to the body's centre and pole_G the
// body's north pole (a unit vector), both in the global axes. The result is
// an acceleration in the global axes. The term involves no cross product, so
// it reads the same in the left-handed global frame as in a right-handed one.
#pragma once

#include "OrbiterAPI.h"

namespace sim {

// J2 of the bodies that have one here (dimensionless), taken with the body's
// mean radius as reference radius; 0 for any other body. Names as in the
// host's body table (exact case).
double BodyJ2(const char* name);

// -3/2 J2 GM R² / r⁵ ( (1 - 5 z²/r²) r + 2 z p ), z = r·p: the gradient of
// the potential -GM J2 R² / r³ · P2(z/r).
VECTOR3 J2Pull(double gm, double j2, double radius, const VECTOR3& pole_G, const VECTOR3& r_VB_G);

}  // namespace sim

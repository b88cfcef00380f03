/*
 * Turns air density and static pressure into damping coefficients for each vessel axis and a
 * thrust ratio, keeping no state between calls.
 */
#include "world/forces/Drag.h"

#include <cmath>

#include "world/HostMath.h"

namespace sim {

VECTOR3 RotationalDamping_V(double density, double airspeed, double size, const VECTOR3& rotDrag,
                            const VECTOR3& w_V) {
    if (!(density > 0)) return Zero3();
    const double size4 = size * size * size * size;
    const double q = 0.5 * density * size4;
    const double rd[3] = {rotDrag.x, rotDrag.y, rotDrag.z};
    const double w[3] = {w_V.x, w_V.y, w_V.z};
    double k[3];
    for (int i = 0; i < 3; ++i) {
        k[i] = rd[i] * q * (airspeed + size * std::fabs(w[i]));
        if (!(k[i] > 0)) k[i] = 0.0;
    }
    return _V(k[0], k[1], k[2]);
}

double ThrustShareInAir(double isp0, double ispRef, double pRef, double pressure) {
    if (!(isp0 > 0) || !(ispRef > 0) || !(pRef > 0) || !(pressure > 0)) return 1.0;
    // With isp0 300 and ispRef 250 at pRef 100000, a pressure of 50000 gives isp 275, a share of
    // about 0.917.
    const double isp = isp0 - (isp0 - ispRef) * pressure / pRef;
    return isp > 0 ? isp / isp0 : 0.0;
}

}  // namespace sim

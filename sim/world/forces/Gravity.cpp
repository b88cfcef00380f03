#include "world/forces/Gravity.h"

#include <cmath>

#include "world/HostMath.h"

namespace sim {

VECTOR3 CentralPull(double gm_B, const VECTOR3& r_VB_G) {
    const double r2 = Dot(r_VB_G, r_VB_G);
    if (!(r2 > 0)) return Zero3();
    return r_VB_G * (-gm_B / (r2 * std::sqrt(r2)));
}

VECTOR3 ThirdBodyPull(double gm_P, const VECTOR3& r_VB_G, const VECTOR3& r_PB_G) {
    const VECTOR3 d_PV_G = r_PB_G - r_VB_G;
    const double d2 = Dot(d_PV_G, d_PV_G);
    const double s2 = Dot(r_PB_G, r_PB_G);
    if (!(d2 > 0) || !(s2 > 0)) return Zero3();
    // q = (|d|² - |s|²) / |s|², f = (1 + q)^(3/2) - 1 without cancellation.
    const double q = Dot(r_VB_G, r_VB_G - r_PB_G * 2.0) / s2;
    const double f = q * (3.0 + 3.0 * q + q * q) / (1.0 + (1.0 + q) * std::sqrt(1.0 + q));
    const double scale = -gm_P / (d2 * std::sqrt(d2));
    return (r_VB_G + r_PB_G * f) * scale;
}

bool PullNegligible(double gm_P, double distance_VB, double distance_PB) {
    const double gap = distance_PB - distance_VB;
    if (!(gap > 0)) return false;
    return 2.0 * gm_P * distance_VB < kNegligiblePull * gap * gap * gap;
}

}  // namespace sim

// The point-mass pull of bodies on a vessel, in the frame of the vessel's
// reference body.
//
// Frames and names: r_XY_G is the position of X relative to Y in the global
// axes (ecliptic and equinox of J2000, left-handed, +y north); V is the
// vessel, B its reference body, P another body. The pulls below are
// accelerations of the vessel relative to B: B's frame is not inertial, it
// falls toward every other body too, and what a vessel in that frame feels
// of P is P's pull on the vessel less P's pull on B.
#pragma once

#include <cmath>

#include "OrbiterAPI.h"
#include "world/HostMath.h"

namespace sim {

// Pull of the reference body itself: -GM_B r / |r|³ (zero at its centre).
inline VECTOR3 CentralPull(double gm_B, const VECTOR3& r_VB_G);

// Pull of another body P relative to B (the third-body form):
//     GM_P ( (r_PB - r_VB) / |r_PB - r_VB|³ - r_PB / |r_PB|³ ).
// Written so that the difference loses no digits when the vessel is far
// closer to B than P is (Battin's f(q)).
inline VECTOR3 ThirdBodyPull(double gm_P, const VECTOR3& r_VB_G, const VECTOR3& r_PB_G);

// Rule for skipping a body: its pull relative to B is bounded by the tidal
// bound 2 GM_P |r_VB| / (|r_PB| - |r_VB|)³ (the tidal tensor of a point
// mass has no eigenvalue beyond 2 GM/d³, and every point between the vessel
// and B is at least |r_PB| - |r_VB| from P). A body whose bound is below
// kNegligiblePull is skipped: acting for a day such a pull moves a vessel by
// less than 4 mm, for a month by less than 4 m. A vessel as far from B as P
// is, or farther, never skips P.
const double kNegligiblePull = 1e-12;  // m/s²
bool PullNegligible(double gm_P, double distance_VB, double distance_PB);

// Inline: every vessel takes them at every stage of its motion.
inline VECTOR3 CentralPull(double gm_B, const VECTOR3& r_VB_G) {
    const double r2 = Dot(r_VB_G, r_VB_G);
    if (!(r2 > 0)) return Zero3();
    return r_VB_G * (-gm_B / (r2 * std::sqrt(r2)));
}

inline VECTOR3 ThirdBodyPull(double gm_P, const VECTOR3& r_VB_G, const VECTOR3& r_PB_G) {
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


}  // namespace sim

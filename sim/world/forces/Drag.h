// What the air does to a vessel: drag along the airspeed, rotational drag
// damping its turn, and the static pressure's share of its thrust.
//
// Frames: _G the global axes, _V the vessel's own axes. R_VG turns vessel
// axes into global ones (global = R_VG · local). The airspeed is the
// vessel's velocity relative to the air, which turns with its body (its
// velocity is the ground's, GroundVelocity in BodyStates.h).
#pragma once

#include <cmath>

#include "OrbiterAPI.h"
#include "world/HostMath.h"

namespace sim {

// The drag coefficient times the cross section seen along the unit direction
// u_V of the airspeed in the vessel's axes (m²):
//     cw(u) = u_x² cw_x + u_y² cw_y + u_z² cw_z   (cw_z: cw[0] for u_z > 0,
//                                                  nose first; cw[1] else)
//     A(u)  = |u_x| A_x + |u_y| A_y + |u_z| A_z
// cw(u) is a mean of the declared coefficients (its weights sum to 1), so
// along an axis it is that axis's coefficient; A(u) is the area a box with
// faces A_x, A_y, A_z shows along u. cw holds the figures in SetCW order
// (+z, -z, x, y); crossSections those of SetCrossSections (seen along x, y,
// z). Negative figures would push the vessel along its airspeed and run
// away with it: a product below 0 counts as 0.
// (Inline, as the drag below: the step of every vessel in the air takes it.)
inline double DragArea(const double cw[4], const VECTOR3& crossSections, const VECTOR3& u_V) {
    const double cwZ = u_V.z > 0 ? cw[0] : cw[1];
    const double coefficient = u_V.x * u_V.x * cw[2] + u_V.y * u_V.y * cw[3] + u_V.z * u_V.z * cwZ;
    const double area = std::fabs(u_V.x) * crossSections.x + std::fabs(u_V.y) * crossSections.y +
                        std::fabs(u_V.z) * crossSections.z;
    const double product = coefficient * area;
    return product > 0 ? product : 0.0;
}

// Drag force (N, global axes): -½ ρ |v| v · DragArea(v̂ in vessel axes).
inline VECTOR3 DragForce_G(double density, const VECTOR3& airspeed_G, const MATRIX3& R_VG, const double cw[4],
                           const VECTOR3& crossSections) {
    const double speed = Length(airspeed_G);
    if (!(speed > 0) || !(density > 0)) return Zero3();
    const VECTOR3 u_V = TMul(R_VG, airspeed_G) * (1.0 / speed);
    return airspeed_G * (-0.5 * density * speed * DragArea(cw, crossSections, u_V));
}

// Rotational drag: the turn about each vessel axis i is damped by a torque
// -k_i ω_i, with
//     k_i = rotDrag_i · ½ ρ (|v| + size |ω_i|) · size⁴   (N·m·s)
// (|v| the airspeed): linear in the turn rate in flight, quadratic in still
// air, nothing in vacuum; a negative figure counts as 0. The motion applies
// it as the exact decay ω_i · e^(-k_i t / I_i), which cannot overshoot
// however thick the air.
VECTOR3 RotationalDamping_V(double density, double airspeed, double size, const VECTOR3& rotDrag,
                            const VECTOR3& w_V);

// Share of its vacuum thrust that a thruster gives at the static pressure p
// (Pa): its specific impulse falls linearly from isp0 in vacuum to ispRef at
// pRef (and on beyond, never below 0) while its propellant flow stays the
// vacuum one, so the thrust scales as Isp(p) / isp0. A thruster that
// declared no pressure figures (ispRef, isp0 or pRef not above 0) gives its
// vacuum thrust at any pressure.
double ThrustShareInAir(double isp0, double ispRef, double pRef, double pressure);

}  // namespace sim

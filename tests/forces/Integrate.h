// The tests' own integrator: the classical fourth-order Runge-Kutta method on
// a position and velocity, with an acceleration given as a function of time,
// position and velocity. Independent of the host's motion.
#pragma once

#include <cmath>

#include "world/HostMath.h"

namespace forces_test {

using sim::operator+;
using sim::operator-;
using sim::operator*;

struct State {
    VECTOR3 r, v;
};

template <class Acceleration>
State Rk4Step(const State& s, double t, double h, Acceleration acc) {
    const VECTOR3 a1 = acc(t, s.r, s.v);
    const VECTOR3 r2 = s.r + s.v * (h / 2), v2 = s.v + a1 * (h / 2);
    const VECTOR3 a2 = acc(t + h / 2, r2, v2);
    const VECTOR3 r3 = s.r + v2 * (h / 2), v3 = s.v + a2 * (h / 2);
    const VECTOR3 a3 = acc(t + h / 2, r3, v3);
    const VECTOR3 r4 = s.r + v3 * h, v4 = s.v + a3 * h;
    const VECTOR3 a4 = acc(t + h, r4, v4);
    State out;
    out.r = s.r + (s.v + v2 * 2 + v3 * 2 + v4) * (h / 6);
    out.v = s.v + (a1 + a2 * 2 + a3 * 2 + a4) * (h / 6);
    return out;
}

// The time a radial fall from `r0` at radial speed `v0` (outward positive)
// takes to come down to `rEnd`, under the radial acceleration acc(r), in
// fourth-order Runge-Kutta steps of `h` seconds.
template <class Radial>
double RadialFallTime(double r0, double v0, double rEnd, Radial acc, double h = 1e-3) {
    double r = r0, v = v0, t = 0;
    while (r > rEnd) {
        const double k1v = acc(r), k1r = v;
        const double k2v = acc(r + k1r * h / 2), k2r = v + k1v * h / 2;
        const double k3v = acc(r + k2r * h / 2), k3r = v + k2v * h / 2;
        const double k4v = acc(r + k3r * h), k4r = v + k3v * h;
        r += (k1r + 2 * k2r + 2 * k3r + k4r) * h / 6;
        v += (k1v + 2 * k2v + 2 * k3v + k4v) * h / 6;
        t += h;
    }
    return t;
}

const double kG = 6.67259e-11;  // m³ kg⁻¹ s⁻², the simulator's
const double kEarthMass = 5.973698968e24;
const double kEarthRadius = 6.37101e6;
const double kEarthGM = kG * kEarthMass;
const double kMoonGM = kG * 7.347673176382784e22;
const double kMoonRadius = 1.738e6;
const double kSecondsPerDay = 86400;
const double kDegree = 3.14159265358979323846 / 180;

// Semi-major axis from position and velocity (vis-viva).
inline double SemiMajorAxis(const State& s, double gm) {
    const double v = sim::Length(s.v);
    return 1.0 / (2.0 / sim::Length(s.r) - v * v / gm);
}

}  // namespace forces_test

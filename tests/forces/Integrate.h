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

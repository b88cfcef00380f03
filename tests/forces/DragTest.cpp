// The air's drag and pressure: an orbit's decay against the standard decay
// formula, the terminal speed of a fall, the drag figures seen along the
// airspeed, and thrust at the static pressure.
#include <cmath>

#include <gtest/gtest.h>

#include "Integrate.h"
#include "world/forces/Atmosphere.h"
#include "world/forces/Drag.h"
#include "world/forces/Gravity.h"

namespace {

using namespace forces_test;

// The craft's declared figures (a full tank) and the Earth's turn.
const double kCraftMass = 18000;                       // kg
const double kCraftCw[4] = {0.9, 0.9, 2.0, 1.4};       // +z, -z, x, y
const VECTOR3 kCraftCrossSections = {{5.56, 7.71, 4.81}};  // m², seen along x, y, z
const double kEarthTurnRate = 2 * 3.14159265358979323846 / 86164.10132;  // rad/s
const double kMarsGM = kG * 6.418542e23;
const double kMarsRadius = 3.39e6;

// The Earth's air turning east about the pole +y: in the left-handed global
// axes a point at longitude 0 (+x) moves toward longitude 90° (+z).
VECTOR3 TurningAir(const VECTOR3& r) { return _V(-r.z, 0, r.x) * kEarthTurnRate; }

// Vessel axes to global ones with the nose (+z) along u.
MATRIX3 NoseAlong(const VECTOR3& u) {
    const VECTOR3 z = u * (1.0 / sim::Length(u));
    const VECTOR3 helper = std::fabs(z.y) < 0.9 ? _V(0, 1, 0) : _V(1, 0, 0);
    VECTOR3 x = sim::Cross(helper, z);
    x = x * (1.0 / sim::Length(x));
    const VECTOR3 y = sim::Cross(z, x);
    return _M(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// A 200 km circular polar orbit flown nose first through the Earth's turning
// air, against the standard decay rate of a circular orbit,
// da/dt = -ρ (cw A / m) √(GM a), with the density at 200 km.
TEST(DragTest, LowOrbitDecaysAtTheStandardRate) {
    const sim::Atmosphere* earth = sim::BodyAtmosphere("Earth");
    ASSERT_NE(earth, nullptr);
    const double surfaceGravity = kEarthGM / (kEarthRadius * kEarthRadius);
    const double a0 = kEarthRadius + 200e3;
    const double speed = std::sqrt(kEarthGM / a0);
    State s = {_V(a0, 0, 0), _V(0, speed, 0)};  // pole +y: over both poles
    auto acc = [&](double, const VECTOR3& r, const VECTOR3& v) {
        const double height = sim::Length(r) - kEarthRadius;
        const double density = sim::AirAt(*earth, surfaceGravity, height).density;
        const VECTOR3 airspeed = v - TurningAir(r);
        const VECTOR3 drag = sim::DragForce_G(density, airspeed, NoseAlong(airspeed), kCraftCw, kCraftCrossSections);
        return sim::CentralPull(kEarthGM, r) + drag * (1.0 / kCraftMass);
    };
    const double h = 5.0;
    const int perOrbit = static_cast<int>(2 * 3.14159265358979323846 * a0 / speed / h);
    const int steps = static_cast<int>(kSecondsPerDay / h);
    double first = 0, last = 0;
    for (int i = 0; i < steps; ++i) {
        if (i < perOrbit) first += SemiMajorAxis(s, kEarthGM);
        if (i >= steps - perOrbit) last += SemiMajorAxis(s, kEarthGM);
        s = Rk4Step(s, i * h, h, acc);
    }
    const double measured = (last - first) / perOrbit / ((steps - perOrbit) * h);
    const double density = 2.541e-10;  // kg/m³ at 200 km, the 1976 standard
    const double expected = -density * kCraftCw[0] * kCraftCrossSections.z / kCraftMass * std::sqrt(kEarthGM * a0);
    EXPECT_NEAR(measured, expected, 0.1 * std::fabs(expected)) << "m/s";
}

// A fall belly first (air along -y of the craft) from high up: the speed
// peaks where drag equals weight, ½ ρ v² cw_y A_y = m g, with ρ and g of the
// height of the peak. Dropped over the pole, where the air stands still.
TEST(DragTest, FallPeaksAtTheTerminalSpeed) {
    const struct {
        const char* body;
        double gm, radius, dropHeight;
    } cases[] = {{"Earth", kEarthGM, kEarthRadius, 30e3}, {"Mars", kMarsGM, kMarsRadius, 150e3}};
    for (const auto& c : cases) {
        const sim::Atmosphere* air = sim::BodyAtmosphere(c.body);
        ASSERT_NE(air, nullptr) << c.body;
        const double surfaceGravity = c.gm / (c.radius * c.radius);
        auto densityAt = [&](const VECTOR3& r) {
            return sim::AirAt(*air, surfaceGravity, sim::Length(r) - c.radius).density;
        };
        auto acc = [&](double, const VECTOR3& r, const VECTOR3& v) {
            const VECTOR3 airspeed = v - TurningAir(r);
            const VECTOR3 drag =
                sim::DragForce_G(densityAt(r), airspeed, sim::Identity3(), kCraftCw, kCraftCrossSections);
            return sim::CentralPull(c.gm, r) + drag * (1.0 / kCraftMass);
        };
        State s = {_V(0, c.radius + c.dropHeight, 0), _V(0, 0, 0)};
        const double h = 0.01;
        double t = 0;
        State next = Rk4Step(s, t, h, acc);
        while (-next.v.y > -s.v.y && next.r.y > c.radius) {
            s = next;
            t += h;
            next = Rk4Step(s, t, h, acc);
        }
        ASSERT_GT(next.r.y, c.radius) << c.body << ": reached the ground still speeding up";
        const double g = c.gm / sim::Dot(s.r, s.r);
        const double terminal =
            std::sqrt(2 * kCraftMass * g / (densityAt(s.r) * kCraftCw[3] * kCraftCrossSections.y));
        EXPECT_NEAR(-s.v.y, terminal, 0.02 * terminal) << c.body << " at " << (s.r.y - c.radius) << " m";
    }
}

// The figures seen along the airspeed: each axis gives its own coefficient
// and section, nose first and tail first their own coefficients, and a
// direction between two axes a blend. The vessel is turned a quarter about
// y, nose along global +x, so a mix-up of vessel and global axes shows.
TEST(DragTest, FiguresSeenAlongTheAirspeed) {
    const double cw[4] = {0.5, 0.8, 2.0, 1.4};
    const VECTOR3 sections = _V(3, 7, 2);
    const MATRIX3 noseAlongX = NoseAlong(_V(1, 0, 0));
    const double d = std::sqrt(0.5);
    const struct {
        const char* name;
        VECTOR3 airspeed_G;
        double cwA;
    } cases[] = {
        {"nose first", _V(10, 0, 0), 0.5 * 2},
        {"tail first", _V(-10, 0, 0), 0.8 * 2},
        {"belly first", _V(0, -10, 0), 1.4 * 7},
        {"side first", _V(0, 0, 10), 2.0 * 3},
        {"between nose and belly", _V(10 * d, -10 * d, 0), (0.5 * 0.5 + 0.5 * 1.4) * (d * 2 + d * 7)},
    };
    const double density = 1.2;
    for (const auto& c : cases) {
        const VECTOR3 f = sim::DragForce_G(density, c.airspeed_G, noseAlongX, cw, sections);
        const VECTOR3 expected = c.airspeed_G * (-0.5 * density * 10 * c.cwA);
        EXPECT_NEAR(sim::Length(f - expected), 0, 1e-9 * sim::Length(expected)) << c.name;
    }
    EXPECT_EQ(sim::Length(sim::DragForce_G(0, _V(10, 0, 0), noseAlongX, cw, sections)), 0.0);
    const double negative[4] = {-1, -1, -1, -1};
    EXPECT_EQ(sim::Length(sim::DragForce_G(density, _V(10, 0, 0), noseAlongX, negative, sections)), 0.0);
}

// Thrust at the static pressure: the specific impulse falls linearly from
// its vacuum figure to the reference figure at the reference pressure.
TEST(ThrustInAirTest, FollowsTheDeclaredPressureFigures) {
    const struct {
        double isp0, ispRef, pRef, pressure, share;
    } cases[] = {
        {4000, 3000, 101400, 0, 1.0},        {4000, 3000, 101400, 101400, 0.75},
        {4000, 3000, 101400, 50700, 0.875},  {4000, 3000, 101400, 1e6, 0.0},
        {4000, 0, 101400, 101400, 1.0},      {200000, 0, 101400, 101325, 1.0},  // the craft's: no figures
        {0, 3000, 101400, 101400, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(sim::ThrustShareInAir(c.isp0, c.ispRef, c.pRef, c.pressure), c.share, 1e-12)
            << c.isp0 << " " << c.ispRef << " " << c.pressure;
}

}  // namespace

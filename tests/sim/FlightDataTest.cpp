// Flight data against figures worked out here: two-body orbits from the
// textbook formulas, places and attitudes built from east, north and up
// written out on their own, and a vessel's readouts over the Moon.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "SimTestSupport.h"
#include "world/Bodies.h"
#include "world/FlightData.h"

namespace {

const double kEarthGM = 6.67259e-11 * 5.973698968e24;
const double kEarthRadius = 6.37101e6;
const int kEarth = 0;  // the host's body index of the Earth
const double kDeg = PI / 180;

MATRIX3 Still() { return _M(1, 0, 0, 0, 1, 0, 0, 0, 1); }

TEST(FlightData, OrbitsAgainstTheTwoBodyFormulas) {
    const double r = kEarthRadius + 400e3;
    const double vc = std::sqrt(kEarthGM / r);
    const double inf = std::numeric_limits<double>::infinity();
    // Global axes: y toward the pole, a prograde orbit at (r, 0, 0) moves
    // toward +z; tilting the velocity toward +y inclines it.
    const struct {
        const char* what;
        VECTOR3 vel;
        double a, e, inclinationDeg, periapsisRadius, apoapsisRadius;
    } cases[] = {
        {"circular, equatorial", _V(0, 0, vc), r, 0, 0, r, r},
        {"circular, 51.6 degrees", _V(0, vc * std::sin(51.6 * kDeg), vc * std::cos(51.6 * kDeg)), r, 0, 51.6, r, r},
        {"retrograde", _V(0, 0, -vc), r, 0, 180, r, r},
        {"10% above circular at periapsis", _V(0, 0, 1.1 * vc), 1 / (2 / r - 1.21 * vc * vc / kEarthGM), 0.21, 0, r,
         2 / (2 / r - 1.21 * vc * vc / kEarthGM) - r},
        // Twice circular: e = v²r/μ - 1 = 3, a = -μ/v²·... from the energy.
        {"hyperbolic", _V(0, 0, 2 * vc), -kEarthGM / (2 * (2 * vc * vc - kEarthGM / r)), 3, 0, r, inf},
    };
    for (const auto& c : cases) {
        sim::FlightData f;
        sim::ComputeFlightData(kEarth, _V(r, 0, 0), c.vel, Still(), Still(), _V(0, 0, 0), false, f);
        ASSERT_TRUE(f.hasOrbit) << c.what;
        EXPECT_STREQ(f.body, "Earth");
        EXPECT_NEAR(f.altitude, 400e3, 1e-6) << c.what;
        EXPECT_NEAR(f.semiMajorAxis, c.a, 1e-3) << c.what;
        EXPECT_NEAR(f.eccentricity, c.e, 1e-9) << c.what;
        EXPECT_NEAR(f.inclination / kDeg, c.inclinationDeg, 1e-9) << c.what;
        EXPECT_NEAR(f.periapsisAltitude, c.periapsisRadius - kEarthRadius, 1e-3) << c.what;
        if (std::isinf(c.apoapsisRadius)) {
            EXPECT_TRUE(std::isinf(f.apoapsisAltitude)) << c.what;
            EXPECT_TRUE(std::isinf(f.period)) << c.what;
        } else {
            EXPECT_NEAR(f.apoapsisAltitude, c.apoapsisRadius - kEarthRadius, 1e-3) << c.what;
            EXPECT_NEAR(f.period, 2 * PI * std::sqrt(c.a * c.a * c.a / kEarthGM), 1e-6) << c.what;
        }
    }
    // A straight fall is bound too: up and down again, no sideways motion.
    sim::FlightData fall;
    sim::ComputeFlightData(kEarth, _V(r, 0, 0), _V(100, 0, 0), Still(), Still(), _V(0, 100, 0), false, fall);
    const double a = 1 / (2 / r - 100.0 * 100 / kEarthGM);
    EXPECT_NEAR(fall.apoapsisAltitude, 2 * a - kEarthRadius, 1e-3);
    // On the ground there is no orbit.
    sim::FlightData landed;
    sim::ComputeFlightData(kEarth, _V(kEarthRadius, 0, 0), _V(0, 0, 0), Still(), Still(), _V(0, 0, 0), true, landed);
    EXPECT_FALSE(landed.hasOrbit);
}

// Axes of a vessel at a place with a heading, pitch and bank, from east,
// north and up written out here.
MATRIX3 Pose(double lon, double lat, double heading, double pitch, double bank) {
    const VECTOR3 up = _V(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
    const VECTOR3 east = _V(-std::sin(lon), 0, std::cos(lon));
    const VECTOR3 north = _V(-std::sin(lat) * std::cos(lon), std::cos(lat), -std::sin(lat) * std::sin(lon));
    auto mix = [](const VECTOR3& a, double ka, const VECTOR3& b, double kb) {
        return _V(a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb);
    };
    const VECTOR3 ahead = mix(north, std::cos(heading), east, std::sin(heading));
    const VECTOR3 right0 = mix(east, std::cos(heading), north, -std::sin(heading));
    const VECTOR3 nose = mix(ahead, std::cos(pitch), up, std::sin(pitch));
    const VECTOR3 top0 = mix(ahead, -std::sin(pitch), up, std::cos(pitch));
    const VECTOR3 right = mix(right0, std::cos(bank), top0, -std::sin(bank));
    const VECTOR3 top = mix(right0, std::sin(bank), top0, std::cos(bank));
    return _M(right.x, top.x, nose.x, right.y, top.y, nose.y, right.z, top.z, nose.z);
}

TEST(FlightData, PlaceAndAttitudeOverABodyAndInTheFlatWorld) {
    const struct {
        double lon, lat, heading, pitch, bank;
    } cases[] = {
        {30, -20, 45, 10, 0}, {-120, 60, 270, -5, 15}, {0, 0, 0, 0, -30}, {179, 1, 180, 80, 0},
    };
    const int moon = 4;  // the host's body index of the Moon
    const double moonRadius = 1.738e6;
    for (const auto& c : cases) {
        const double lon = c.lon * kDeg, lat = c.lat * kDeg;
        const double r = moonRadius + 100;
        const VECTOR3 rel = _V(r * std::cos(lat) * std::cos(lon), r * std::sin(lat), r * std::cos(lat) * std::sin(lon));
        sim::FlightData f;
        sim::ComputeFlightData(moon, rel, _V(0, 0, 0), Pose(lon, lat, c.heading * kDeg, c.pitch * kDeg, c.bank * kDeg),
                               Still(), _V(10, -2, 0), false, f);
        EXPECT_STREQ(f.body, "Moon");
        EXPECT_NEAR(f.altitude, 100, 1e-6);
        EXPECT_NEAR(f.longitude / kDeg, c.lon, 1e-9);
        EXPECT_NEAR(f.latitude / kDeg, c.lat, 1e-9);
        EXPECT_NEAR(f.heading / kDeg, c.heading, 1e-7) << c.lon;
        EXPECT_NEAR(f.pitch / kDeg, c.pitch, 1e-9) << c.lon;
        EXPECT_NEAR(f.bank / kDeg, c.bank, 1e-9) << c.lon;
        EXPECT_NEAR(f.verticalSpeed, -2, 1e-12);
        EXPECT_NEAR(f.horizontalSpeed, 10, 1e-12);
    }
    // The flat world: y up, z north, x east; no globe, no orbit.
    sim::FlightData flat;
    // Nose up 30 degrees toward the east (+x), as the flat world's axes give it.
    const double s30 = std::sin(30 * kDeg), c30 = std::cos(30 * kDeg);
    const MATRIX3 climbingEast = _M(0, -s30, c30, 0, c30, s30, -1, 0, 0);
    sim::ComputeFlightData(-1, _V(5, 12, -3), _V(3, -4, 0), climbingEast, Still(), _V(3, -4, 0), false, flat);
    EXPECT_EQ(flat.bodyIndex, -1);
    EXPECT_STREQ(flat.body, "");
    EXPECT_FALSE(flat.onGlobe);
    EXPECT_FALSE(flat.hasOrbit);
    EXPECT_EQ(flat.altitude, 12);
    EXPECT_EQ(flat.verticalSpeed, -4);
    EXPECT_EQ(flat.horizontalSpeed, 3);
    EXPECT_EQ(flat.speed, 5);
    EXPECT_NEAR(flat.heading / kDeg, 90, 1e-9);
    EXPECT_NEAR(flat.pitch / kDeg, 30, 1e-9);
    EXPECT_NEAR(flat.bank / kDeg, 0, 1e-9);
}

// Dynamic pressure ½ρv² against published densities: the U.S. Standard
// Atmosphere 1976 for the Earth, the surface density for Mars; none on the
// Moon or above the air.
TEST(FlightData, DynamicPressureAgainstPublishedDensities) {
    const struct {
        const char* body;
        double height;   // m above the mean radius
        double density;  // kg/m³, published
        double tolerance;
    } cases[] = {
        {"Earth", 0, 1.2250, 0.005},      {"Earth", 11000, 0.36391, 0.005}, {"Earth", 25000, 0.040084, 0.005},
        {"Earth", 50000, 1.0269e-3, 0.005}, {"Mars", 0, 0.020, 1e-9},      {"Moon", 0, 0, 0},
        {"Earth", 2.0e6, 0, 0},
    };
    const double airspeed = 300;  // m/s, east
    for (const auto& c : cases) {
        const int body = sim::FindBody(c.body);
        ASSERT_GE(body, 0) << c.body;
        const double r = sim::BodyAt(body).radius + c.height;
        sim::FlightData f;
        sim::ComputeFlightData(body, _V(r, 0, 0), _V(0, 0, 0), Still(), Still(), _V(airspeed, 0, 0), false, f);
        const double expected = 0.5 * c.density * airspeed * airspeed;
        EXPECT_NEAR(f.density, c.density, c.density * c.tolerance) << c.body << " " << c.height;
        EXPECT_NEAR(f.dynamicPressure, expected, expected * c.tolerance) << c.body << " " << c.height;
    }
}

class FlightDataInTheHost : public SimTest {};

// What the host reports of a vessel flying over the Moon: its height over
// the mean radius, the speeds split at its place, and the airspeed the
// vessel itself reads.
TEST_F(FlightDataInTheHost, ReadoutsOfAVesselOverTheMoon) {
    const double moonRadius = 1.738e6;
    const double x = moonRadius + 500, y = 300, vx = -3, vy = 1, vz = 40;
    char scenario[256];
    std::snprintf(scenario, sizeof scenario,
                  "BEGIN_SHIPS\nProbe\n  STATUS Orbiting Moon\n  RPOS %.17g %.17g 0\n  RVEL %g %g %g\nEND\nEND_SHIPS\n", x,
                  y, vx, vy, vz);
    sim::Error err;
    ASSERT_TRUE(S().LoadScenarioText(scenario, "probe.scn", err)) << err.message;
    sim::FlightData f;
    ASSERT_TRUE(S().Flight("Probe", f));
    const double r = std::sqrt(x * x + y * y);
    const double radial = (x * vx + y * vy) / r;
    const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    EXPECT_STREQ(f.body, "Moon");
    EXPECT_NEAR(f.altitude, r - moonRadius, 1e-6);
    // Up and down the same whether the air turns with the Moon or not; the
    // speed over the ground is the airspeed's level part.
    EXPECT_NEAR(f.verticalSpeed, radial, 1e-9);
    EXPECT_NEAR(f.speed, speed, 1e-9);
    EXPECT_NEAR(f.horizontalSpeed * f.horizontalSpeed + radial * radial,
                f.airspeedMagnitude * f.airspeedMagnitude, 1e-6);
    VECTOR3 airspeed;
    Iface("Probe")->GetHorizonAirspeedVector(airspeed);
    EXPECT_EQ(airspeed.x, f.airspeed.x);
    EXPECT_EQ(airspeed.y, f.airspeed.y);
    EXPECT_EQ(airspeed.z, f.airspeed.z);
    EXPECT_FALSE(S().Flight("Nobody", f));
}

}  // namespace

// Vessels over a body: orbits against the two-body solution worked out here
// on its own, elements at the scenario's date, and a fall onto the Moon.
#include <cmath>
#include <cstdio>
#include <string>

#include "SimTestSupport.h"

namespace {

const double kG = 6.67259e-11;
const double kEarthGM = kG * 5.973698968e24;
const double kMoonGM = kG * 7.347673176382784e22;
const double kMoonRadius = 1.738e6;

std::string Num(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

double Norm(const sim::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Eccentric anomaly by bisection: slow and plainly right.
double EccentricAnomaly(double m, double e) {
    m = std::fmod(m, 2 * PI);
    if (m < 0) m += 2 * PI;
    double lo = 0, hi = 2 * PI;
    for (int k = 0; k < 200; ++k) {
        double mid = 0.5 * (lo + hi);
        if (mid - e * std::sin(mid) < m)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

// Semi-major axis from position and velocity (vis-viva).
double SemiMajorAxis(const sim::VesselInfo& i, double gm) {
    const double v = Norm(i.vel);
    return 1.0 / (2.0 / Norm(i.pos) - v * v / gm);
}

class OrbitTest : public SimTest {
protected:
    void Load(const std::string& text) {
        sim::Error err;
        ASSERT_TRUE(S().LoadScenarioText(text, "o.scn", err)) << err.message;
    }
};

// One full low orbit at the default step: a slightly eccentric orbit that
// starts at periapsis on +x moving toward +z. The integrator alone: the
// Earth's point-mass pull, no other force.
TEST_F(OrbitTest, OneLowOrbitEndsOnTheTwoBodyPosition) {
    sim::Options twoBody;
    twoBody.twoBodyOnly = true;
    sim_ = std::make_unique<sim::Simulation>(twoBody);
    const double rp = 6.778e6, vp = 7700.0;
    Load("BEGIN_SHIPS\nProbe\n  STATUS Orbiting Earth\n  RPOS " + Num(rp) + " 0 0\n  RVEL 0 0 " +
         Num(vp) + "\nEND\nEND_SHIPS\n");
    S().SetDt(sim::Options().dt);
    const double a = 1.0 / (2.0 / rp - vp * vp / kEarthGM);
    const double e = 1 - rp / a;
    const double n = std::sqrt(kEarthGM / (a * a * a));
    const long steps = std::lround(2 * PI / n / S().Dt());
    Steps(static_cast<int>(steps));

    const double t = S().SimTime();
    const double E = EccentricAnomaly(n * t, e);
    const sim::Vec3 expected = {a * (std::cos(E) - e), 0, a * std::sqrt(1 - e * e) * std::sin(E)};
    sim::VesselInfo probe = Info("Probe");
    const sim::Vec3 d = {probe.pos.x - expected.x, probe.pos.y - expected.y, probe.pos.z - expected.z};
    EXPECT_LT(Norm(d), 1.0) << "ends " << Norm(d) << " m from the two-body position";
    EXPECT_LT(std::fabs(SemiMajorAxis(probe, kEarthGM) - a) / a, 1e-6);
    EXPECT_FALSE(probe.groundContact);
}

// The state from elements is the one at the scenario's date, in the global
// frame: ecliptic plane x-z, +y north, left-handed.
TEST_F(OrbitTest, ElementsGiveTheStateAtTheScenarioDate) {
    const double a = 8e6, e = 0.2, i = 30 * RAD, lan = 40 * RAD, lpe = 100 * RAD, l0 = 200 * RAD;
    const double epoch = 60000, date = 60000.5;
    Load("BEGIN_ENVIRONMENT\n  Date MJD 60000.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\nSat:Probe\n  STATUS Orbiting Earth\n"
         "  ELEMENTS 8e6 0.2 30 40 100 200 60000\nEND\nEND_SHIPS\n");
    const double n = std::sqrt(kEarthGM / (a * a * a));
    const double E = EccentricAnomaly(l0 - lpe + n * (date - epoch) * 86400, e);
    const double nu = 2 * std::atan2(std::sqrt(1 + e) * std::sin(E / 2), std::sqrt(1 - e) * std::cos(E / 2));
    const double r = a * (1 - e * std::cos(E)), u = lpe - lan + nu;
    // Right-handed ecliptic X, Y, Z (Z north) is the global x, z, y.
    const double X = r * (std::cos(lan) * std::cos(u) - std::sin(lan) * std::sin(u) * std::cos(i));
    const double Y = r * (std::sin(lan) * std::cos(u) + std::cos(lan) * std::sin(u) * std::cos(i));
    const double Z = r * std::sin(u) * std::sin(i);
    sim::VesselInfo sat = Info("Sat");
    EXPECT_NEAR(sat.pos.x, X, 1e-3);
    EXPECT_NEAR(sat.pos.y, Z, 1e-3);
    EXPECT_NEAR(sat.pos.z, Y, 1e-3);
    EXPECT_NEAR(SemiMajorAxis(sat, kEarthGM), a, 1e-3);
}

TEST_F(OrbitTest, HyperbolicElementsFlyAway) {
    Load("BEGIN_SHIPS\nComet\n  STATUS Orbiting Sun\n  ELEMENTS -1e11 1.5 0 0 0 0 51544.5\nEND\nEND_SHIPS\n");
    sim::VesselInfo c = Info("Comet");
    EXPECT_NEAR(Norm(c.pos), 0.5e11, 1);  // periapsis a(1 - e)
    EXPECT_EQ(c.body, "Sun");
}

// Dropped 10 m over the Moon on its side of +x: it falls at GM/R², lands
// hard enough to report it in the landing frame, rests, and is saved as
// landed at the place and heading where it stands.
TEST_F(OrbitTest, FallsOntoTheMoonAndIsSavedLandedThere) {
    S().SetDt(0.01);
    Load("BEGIN_ENVIRONMENT\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\nL:Lander\n  STATUS Orbiting Moon\n  RPOS " +
         Num(kMoonRadius + 10) +
         " 0 0\n  RVEL 0 0 0\n  AROT 0 0 -90\nEND\nEND_SHIPS\n");
    Steps(100);
    const double g = kMoonGM / (kMoonRadius * kMoonRadius);
    EXPECT_NEAR(Info("L").vel.x, -g * 1.0, 1e-3);
    VESSEL* l = Iface("L");
    VECTOR3 air;
    while (!l->GroundContact() && S().SimTime() < 10) S().Step();
    l->GetHorizonAirspeedVector(air);
    EXPECT_NEAR(air.y, -std::sqrt(2 * g * 10), 0.05);  // down, in the horizon frame
    Steps(2);
    EXPECT_TRUE(Info("L").groundContact);
    EXPECT_NEAR(Norm(Info("L").pos), kMoonRadius, 1e-6);

    const std::string saved = S().SaveScenarioText();
    EXPECT_NE(saved.find("L:Lander\n  STATUS Landed Moon\n  POS "), std::string::npos) << saved;
    const sim::Vec3 here = Info("L").pos;
    Steps(100);
    EXPECT_NEAR(Norm(Info("L").pos), kMoonRadius, 1e-6);  // rests where it came down

    // The saved place is where it stood: loaded again, it stands there.
    sim::Simulation again{sim::Options()};
    sim::Error err;
    ASSERT_TRUE(again.LoadScenarioText(saved, "again.scn", err)) << err.message;
    sim::VesselInfo back;
    ASSERT_TRUE(again.Info("L", back));
    EXPECT_NEAR(Norm(sim::Vec3{back.pos.x - here.x, back.pos.y - here.y, back.pos.z - here.z}), 0, 1e-3);
}

}  // namespace

// The pull of other bodies, taken in the frame of the vessel's own body:
// orbits under it against the test's own integration of the same bodies in
// an inertial frame, and the rule that skips far bodies.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "Integrate.h"
#include "world/Bodies.h"
#include "world/BodyStates.h"
#include "world/forces/Gravity.h"
#include "world/forces/VesselForces.h"

namespace {

using namespace forces_test;

const double kMoonDistance = 3.844e8;  // m, mean
const double kSunGM = kG * 1.9889194444e30;
const double kAstronomicalUnit = 1.495978707e11;  // m

// The Earth and the Moon on circular orbits about their barycentre, in an
// inertial frame (plane x-y).
struct EarthMoon {
    double rate = std::sqrt((kEarthGM + kMoonGM) / (kMoonDistance * kMoonDistance * kMoonDistance));
    VECTOR3 Earth(double t) const { return Along(t) * (-kMoonGM / (kEarthGM + kMoonGM) * kMoonDistance); }
    VECTOR3 Moon(double t) const { return Along(t) * (kEarthGM / (kEarthGM + kMoonGM) * kMoonDistance); }
    VECTOR3 Along(double t) const { return _V(std::cos(rate * t), std::sin(rate * t), 0); }
};

struct PerturbedOrbit {
    const char* name;
    bool aboutMoon;   // the vessel orbits the Moon (else the Earth)
    double radius;    // m, circular start
    double tilt;      // rad, of the orbit to the Earth-Moon plane
    double duration;  // s
};

// The vessel integrated three ways over the same time with the same step:
// as a free particle among the moving Earth and Moon (the reference), in its
// body's frame with the other body's third-body pull (the code under test),
// and in its body's frame alone (two-body, to show the perturbation counts).
class PerturbedOrbitTest : public ::testing::TestWithParam<PerturbedOrbit> {};

TEST_P(PerturbedOrbitTest, FollowsTheInertialIntegration) {
    const PerturbedOrbit& c = GetParam();
    const EarthMoon em;
    const double gmB = c.aboutMoon ? kMoonGM : kEarthGM;
    const double gmP = c.aboutMoon ? kEarthGM : kMoonGM;
    auto bodyAt = [&](double t) { return c.aboutMoon ? em.Moon(t) : em.Earth(t); };
    auto otherAt = [&](double t) { return c.aboutMoon ? em.Earth(t) : em.Moon(t); };
    auto bodyVelocity = [&](double t) {
        const double h = 1.0;
        return (bodyAt(t + h) - bodyAt(t - h)) * (1 / (2 * h));
    };

    const double speed = std::sqrt(gmB / c.radius);
    const State start = {_V(c.radius, 0, 0), _V(0, speed * std::cos(c.tilt), speed * std::sin(c.tilt))};
    State inertial = {start.r + bodyAt(0), start.v + bodyVelocity(0)};
    State relative = start, twoBody = start;

    auto free = [&](double t, const VECTOR3& x, const VECTOR3&) {
        const VECTOR3 dE = x - em.Earth(t), dM = x - em.Moon(t);
        return dE * (-kEarthGM / std::pow(sim::Dot(dE, dE), 1.5)) + dM * (-kMoonGM / std::pow(sim::Dot(dM, dM), 1.5));
    };
    auto inBodyFrame = [&](double t, const VECTOR3& r, const VECTOR3&) {
        return sim::CentralPull(gmB, r) + sim::ThirdBodyPull(gmP, r, otherAt(t) - bodyAt(t));
    };
    auto alone = [&](double, const VECTOR3& r, const VECTOR3&) { return sim::CentralPull(gmB, r); };

    const double h = 2.0;
    const int steps = static_cast<int>(c.duration / h);
    for (int i = 0; i < steps; ++i) {
        const double t = i * h;
        inertial = Rk4Step(inertial, t, h, free);
        relative = Rk4Step(relative, t, h, inBodyFrame);
        twoBody = Rk4Step(twoBody, t, h, alone);
    }
    const double end = steps * h;
    const VECTOR3 reference = inertial.r - bodyAt(end);
    const double perturbation = sim::Length(reference - twoBody.r);
    const double error = sim::Length(reference - relative.r);
    EXPECT_GT(perturbation, 10.0) << c.name << ": the other body should move the vessel noticeably";
    EXPECT_LT(error, 1e-3 * perturbation) << c.name << ": " << error << " m off the inertial integration, perturbation "
                                          << perturbation << " m";
}

INSTANTIATE_TEST_SUITE_P(
    EarthAndMoon, PerturbedOrbitTest,
    ::testing::Values(PerturbedOrbit{"low Earth orbit, Moon", false, kEarthRadius + 400e3, 51.6 * kDegree, kSecondsPerDay},
                      PerturbedOrbit{"low lunar orbit, Earth", true, kMoonRadius + 100e3, 80 * kDegree,
                                     2 * kSecondsPerDay},
                      PerturbedOrbit{"high lunar orbit, Earth", true, 10e6, 20 * kDegree, 2 * kSecondsPerDay}),
    [](const ::testing::TestParamInfo<PerturbedOrbit>& info) { return std::to_string(info.index); });

// The skip rule's bound holds wherever the vessel is within its distance of
// its body, and it skips what cannot matter but keeps what does.
TEST(ThirdBodyRuleTest, BoundHoldsAndSkipsOnlyFarBodies) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto direction = [&]() {
        VECTOR3 d = _V(unit(rng), unit(rng), unit(rng));
        return d * (1.0 / sim::Length(d));
    };
    for (int i = 0; i < 1000; ++i) {
        const double r = 7e6, s = r * (1.1 + 100 * (unit(rng) + 1));
        const VECTOR3 pull = sim::ThirdBodyPull(kMoonGM, direction() * r, direction() * s);
        EXPECT_LE(sim::Length(pull), 2 * kMoonGM * r / std::pow(s - r, 3) * (1 + 1e-12));
    }

    struct Case {
        const char* name;
        double gm, r, s;
        bool negligible;
    };
    const Case cases[] = {
        {"the Sun for a low Earth orbit", kSunGM, 6.8e6, kAstronomicalUnit, false},
        {"the Moon for a low Earth orbit", kMoonGM, 6.8e6, kMoonDistance, false},
        {"the Earth for a low lunar orbit", kEarthGM, 1.84e6, kMoonDistance, false},
        {"Saturn for a low Earth orbit", kG * 5.6846272e26, 6.8e6, 8.0 * kAstronomicalUnit, true},
        {"Phobos for a low Earth orbit", kG * 10.8e15, 6.8e6, 0.5 * kAstronomicalUnit, true},
        {"a vessel beyond the other body", kG * 1e15, 2e9, 1e9, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::PullNegligible(c.gm, c.r, c.s), c.negligible) << c.name;
}

// The other bodies as the vessels of one body walk them: at every date a
// vessel in low Earth orbit stops after the few bodies whose pull can
// count, and every body after that stop is negligible for it.
TEST(ThirdBodyRuleTest, ALowOrbitWalksOnlyTheBodiesThatCount) {
    const int earth = sim::FindBody("Earth");
    ASSERT_GE(earth, 0);
    const double r = 6.8e6;
    for (double mjd : {51544.5, 53000.0, 60000.0, 62000.25}) {
        sim::BodyTable bodies;
        bodies.Update(mjd);
        sim::PerturberRows rows;
        const sim::PerturberRow& row = rows.Row(bodies, earth, 0.0);
        int walked = 0;
        while (walked < row.count && !(r < row.list[walked].reach)) ++walked;
        EXPECT_GE(walked, 2) << mjd;  // the Sun and the Moon at least
        EXPECT_LE(walked, 6) << mjd;
        for (int i = walked; i < row.count; ++i) {
            const sim::Perturber& p = row.list[i];
            EXPECT_TRUE(sim::PullNegligible(p.gm, r, sim::Length(p.r_PB_G))) << mjd << " body " << i;
        }
    }
}

// The rows are kept from one frame to the next and filled again in the
// order they had: at every date, a frame after the one before or years
// later (where the order of reach has changed), the kept row is the row
// made afresh, body for body and bit for bit.
TEST(ThirdBodyRuleTest, AKeptRowIsTheRowMadeAfresh) {
    const int earth = sim::FindBody("Earth"), moon = sim::FindBody("Moon");
    ASSERT_GE(earth, 0);
    ASSERT_GE(moon, 0);
    const double frame = 0.02 / 86400;  // days
    const double dates[] = {51544.5, 51544.5 + frame, 53000.0, 53000.0 + frame, 60000.0, 51544.5, 62000.25};
    auto same = [](const VECTOR3& a, const VECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    sim::PerturberRows kept;
    for (double mjd : dates) {
        sim::BodyTable bodies;
        bodies.Update(mjd);
        for (int body : {earth, moon}) {
            for (double step : {0.02, 1000.0}) {
                sim::PerturberRows fresh;
                const sim::PerturberRow &a = kept.Row(bodies, body, step), &b = fresh.Row(bodies, body, step);
                ASSERT_EQ(a.count, b.count) << mjd;
                for (int i = 0; i < a.count; ++i) {
                    const sim::Perturber &p = a.list[i], &q = b.list[i];
                    EXPECT_EQ(p.body, q.body) << mjd << " place " << i;
                    EXPECT_EQ(p.reach, q.reach) << mjd << " place " << i;
                    EXPECT_TRUE(same(p.r_PB_G, q.r_PB_G) && same(p.gmIndirect, q.gmIndirect) &&
                                same(p.indirect, q.indirect) && same(p.rEnd_PB_G, q.rEnd_PB_G) &&
                                same(p.v_PB_G, q.v_PB_G) && same(p.a_PB_G, q.a_PB_G) && p.gm == q.gm &&
                                p.reach2 == q.reach2)
                        << mjd << " place " << i;
                }
            }
        }
    }
}

}  // namespace

// The Earth's flattening turns orbit planes: the node regression of known
// orbits, from the test's own integration of the pull with J2, against the
// published rates and the secular rate of first-order theory.
#include <cmath>

#include <gtest/gtest.h>

#include "Integrate.h"
#include "world/forces/Gravity.h"
#include "world/forces/Oblateness.h"

namespace {

using namespace forces_test;

const double kEarthJ2 = 1.0826e-3;

struct NodeCase {
    const char* name;
    double height;       // m above the mean radius, circular
    double inclination;  // rad
    double degreesPerDay;  // expected node rate
};

// Secular node rate of a circular orbit, first order in J2:
// dΩ/dt = -3/2 n J2 (R/a)² cos i.
double SecularNodeRate(double a, double inclination) {
    const double n = std::sqrt(kEarthGM / (a * a * a));
    return -1.5 * n * kEarthJ2 * (kEarthRadius / a) * (kEarthRadius / a) * std::cos(inclination);
}

// Longitude of the ascending node about the pole +z (rad).
double Node(const State& s) {
    const VECTOR3 h = sim::Cross(s.r, s.v);
    return std::atan2(h.x, -h.y);
}

class NodeRegressionTest : public ::testing::TestWithParam<NodeCase> {};

// Integrates two days and takes the mean node over the first and the last
// orbit, so that the node's swing within an orbit cancels.
TEST_P(NodeRegressionTest, MatchesThePublishedRate) {
    const NodeCase& c = GetParam();
    const VECTOR3 pole = _V(0, 0, 1);
    const double a = kEarthRadius + c.height;
    const double speed = std::sqrt(kEarthGM / a);
    State s = {_V(a, 0, 0), _V(0, speed * std::cos(c.inclination), speed * std::sin(c.inclination))};
    auto acc = [&](double, const VECTOR3& r, const VECTOR3&) {
        return sim::CentralPull(kEarthGM, r) + sim::J2Pull(kEarthGM, sim::BodyJ2("Earth"), kEarthRadius, pole, r);
    };
    const double h = 10.0;
    const double period = 2 * 3.14159265358979323846 * a / speed;
    const int perOrbit = static_cast<int>(period / h);
    const int steps = static_cast<int>(2 * kSecondsPerDay / h);
    double first = 0, last = 0;
    for (int i = 0; i < steps; ++i) {
        if (i < perOrbit) first += Node(s);
        if (i >= steps - perOrbit) last += Node(s);
        s = Rk4Step(s, i * h, h, acc);
    }
    const double elapsed = (steps - perOrbit) * h;
    const double rate = (last - first) / perOrbit / elapsed;
    const double measured = rate / kDegree * kSecondsPerDay;
    EXPECT_NEAR(measured, c.degreesPerDay, 0.02 * std::fabs(c.degreesPerDay)) << c.name;
    const double theory = SecularNodeRate(a, c.inclination) / kDegree * kSecondsPerDay;
    EXPECT_NEAR(measured, theory, 0.02 * std::fabs(theory)) << c.name;
}

// The space station's orbit regresses about 5.0° a day; a sun-synchronous
// orbit at 700 km (98.19°) turns with the mean Sun, 360° in a tropical year.
INSTANTIATE_TEST_SUITE_P(
    Earth, NodeRegressionTest,
    ::testing::Values(NodeCase{"400 km at 51.6 deg", 400e3, 51.6 * kDegree, -5.0},
                      NodeCase{"sun-synchronous 700 km at 98.19 deg", 700e3, 98.19 * kDegree, 360 / 365.2422}),
    [](const ::testing::TestParamInfo<NodeCase>& info) { return std::to_string(info.index); });

}  // namespace

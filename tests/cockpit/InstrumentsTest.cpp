// The orbit instruments against Kepler's laws: from periapsis the apoapsis
// comes half a period later (T = 2π √(a³/μ)), and a target a quarter turn
// ahead along the motion stands at a phase angle of 90°.
#include <gtest/gtest.h>

#include <cmath>

#include "cockpit/Instruments.h"

namespace app {
namespace {

constexpr double kEarthGM = 3.986004418e14;  // m³/s²

TEST(Instruments, ApsisTimesFollowKepler) {
    const double rp = 6778e3, ra = 7500e3;
    const double a = (rp + ra) / 2;
    const double period = 2 * M_PI * std::sqrt(a * a * a / kEarthGM);
    const double vp = std::sqrt(kEarthGM * (2 / rp - 1 / a));
    const double va = std::sqrt(kEarthGM * (2 / ra - 1 / a));
    double toApo = 0, toPeri = 0;
    // Just past periapsis: the next one is a whole period away.
    ApsisTimes({rp, 0, 0}, {0, 0, vp}, kEarthGM, toApo, toPeri);
    EXPECT_NEAR(toApo, period / 2, 1e-6 * period);
    EXPECT_TRUE(std::fabs(toPeri) < 1e-6 * period || std::fabs(toPeri - period) < 1e-6 * period) << toPeri;
    ApsisTimes({-ra, 0, 0}, {0, 0, -va}, kEarthGM, toApo, toPeri);
    EXPECT_NEAR(toPeri, period / 2, 1e-6 * period);
    // Moving away on an open orbit: no apsis ahead.
    ApsisTimes({rp, 0, 0}, {1000, 0, 2 * vp}, kEarthGM, toApo, toPeri);
    EXPECT_LT(toApo, 0);
    EXPECT_LT(toPeri, 0);
}

TEST(Instruments, PhaseAngleCountsAlongTheMotion) {
    EXPECT_NEAR(PhaseAngle({1, 0, 0}, {0, 0, 1}, {0, 0, 5}) * 180 / M_PI, 90, 1e-9);
    EXPECT_NEAR(PhaseAngle({1, 0, 0}, {0, 0, 1}, {0, 0, -5}) * 180 / M_PI, 270, 1e-9);
    EXPECT_NEAR(PhaseAngle({1, 0, 0}, {0, 0, 1}, {-3, 0, 0}) * 180 / M_PI, 180, 1e-9);
}

}  // namespace
}  // namespace app

// The numbers of generated sweeps against published figures: SplitMix64's
// reference outputs, the normal distribution's quantiles, and logarithms
// against the system's (which they must match to a few units in the last
// place while being computed the same way everywhere).
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "sweep/Sampling.h"

namespace app {
namespace {

TEST(Sampling, SplitMix64GivesItsReferenceOutputs) {
    // The first outputs from seed 1234567, as published with the generator
    // (the reference test vector of xoshiro's seeding).
    SplitMix64 rng(1234567);
    EXPECT_EQ(rng.Next(), 6457827717110365317ull);
    EXPECT_EQ(rng.Next(), 3203168211198807973ull);
    EXPECT_EQ(rng.Next(), 9817491932198370423ull);
    EXPECT_EQ(rng.Next(), 4593380528125082431ull);
    EXPECT_EQ(rng.Next(), 16408922859458223821ull);
}

TEST(Sampling, CaseSeedIsTheGeneratorsOutputAtTheCasesPlace) {
    SplitMix64 rng(2026);
    for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(CaseSeed(2026, i), rng.Next()) << i;
}

TEST(Sampling, BelowStaysInRangeAndReachesEveryValue) {
    SplitMix64 rng(7);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        const uint64_t v = rng.Below(3);
        ASSERT_LT(v, 3u);
        ++seen[v];
    }
    for (int count : seen) EXPECT_GT(count, 70);
}

TEST(Sampling, PortableLogMatchesTheSystemsToTheLastPlaces) {
    const double xs[] = {1e-300, 1e-16, 2.5e-9, 0.001, 0.3, 0.5, 0.7071, 1.0, 1.0000001, 2.0, 3.0, 10.0, 1e10, 1e300};
    for (double x : xs) {
        const double want = std::log(x);
        EXPECT_NEAR(PortableLog(x), want, 4 * std::abs(want) * 2.2e-16 + 1e-300) << x;
    }
    EXPECT_EQ(PortableLog(1.0), 0.0);
}

TEST(Sampling, NormalQuantileMatchesPublishedValues) {
    struct Point {
        double p, z;
    };
    // Standard normal table values (Abramowitz and Stegun, 26.2).
    const Point points[] = {{0.5, 0.0},           {0.975, 1.959963984540054}, {0.025, -1.959963984540054},
                            {0.9, 1.2815515655446004}, {0.001, -3.090232306167813}, {0.999999, 4.753424308822899}};
    for (const Point& pt : points) EXPECT_NEAR(NormalQuantile(pt.p), pt.z, 1.2e-9 * std::abs(pt.z) + 1e-12) << pt.p;
}

TEST(Sampling, FormatValueRoundsToTheDigitsAndWritesTheShortestText) {
    EXPECT_EQ(FormatValue(0.1 + 0.2, 6), "0.3");
    EXPECT_EQ(FormatValue(10.038612345, 6), "10.0386");
    EXPECT_EQ(FormatValue(1250.0, 6), "1250");
    EXPECT_EQ(FormatValue(-0.0, 6), "0");
    EXPECT_EQ(FormatValue(1.5e-7, 3), "1.5e-07");
    EXPECT_EQ(FormatValue(2.0 / 3.0, 17), "0.6666666666666666");
}

}  // namespace
}  // namespace app

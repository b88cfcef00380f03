// The air of the bodies against published figures: the U.S. Standard
// Atmosphere, 1976, for the Earth, and the exponential atmospheres of Mars,
// Venus and Titan with their surface densities and scale heights.
#include <cmath>

#include <gtest/gtest.h>

#include "world/forces/Atmosphere.h"

namespace {

const double kEarthSurfaceGravity = 9.82;  // m/s², GM/R² of the host's Earth (unused by its model)

// The body's air; the tests stop at once where a body has none.
#define AIR_OF(var, body)                                  \
    const sim::Atmosphere* var##Model = sim::BodyAtmosphere(body); \
    ASSERT_NE(var##Model, nullptr) << (body);              \
    const sim::Atmosphere& var = *var##Model

// The 1976 standard's table at geometric heights: density, pressure,
// temperature (kinetic; the host gives the molecular-scale one, 0.04 % above
// it at 86 km).
TEST(EarthAtmosphereTest, MatchesTheStandardTable) {
    const struct {
        double height, density, pressure, temperature;
    } table[] = {
        {0, 1.2250, 101325, 288.15},         {11e3, 3.6391e-1, 22699.9, 216.774},
        {25e3, 4.0084e-2, 2549.2, 221.552},  {50e3, 1.0269e-3, 79.779, 270.65},
        {86e3, 6.958e-6, 0.37338, 186.87},
    };
    AIR_OF(earth, "Earth");
    for (const auto& row : table) {
        const sim::AirState air = sim::AirAt(earth, kEarthSurfaceGravity, row.height);
        EXPECT_NEAR(air.density, row.density, 0.005 * row.density) << row.height << " m";
        EXPECT_NEAR(air.pressure, row.pressure, 0.005 * row.pressure) << row.height << " m";
        EXPECT_NEAR(air.temperature, row.temperature, 0.005 * row.temperature) << row.height << " m";
    }
    // Speed of sound at sea level and in the warm layer at 50 km.
    EXPECT_NEAR(sim::AirAt(earth, kEarthSurfaceGravity, 0).speedOfSound, 340.29, 0.05);
    EXPECT_NEAR(sim::AirAt(earth, kEarthSurfaceGravity, 50e3).speedOfSound, 329.80, 0.05);
}

// Above 86 km: the standard's densities, joined without a step at 86 km,
// falling all the way, and no air beyond 1,000 km.
TEST(EarthAtmosphereTest, ThinsOutToAThousandKilometres) {
    AIR_OF(earth, "Earth");
    const double below = sim::AirAt(earth, kEarthSurfaceGravity, 86e3 - 1).density;
    const double above = sim::AirAt(earth, kEarthSurfaceGravity, 86e3 + 1).density;
    EXPECT_NEAR(above, below, 0.005 * below);
    EXPECT_NEAR(sim::AirAt(earth, kEarthSurfaceGravity, 200e3).density, 2.541e-10, 0.005 * 2.541e-10);
    EXPECT_NEAR(sim::AirAt(earth, kEarthSurfaceGravity, 400e3).density, 2.803e-12, 0.005 * 2.803e-12);
    double last = below;
    for (double h = 87e3; h <= 1000e3; h += 1e3) {
        const double density = sim::AirAt(earth, kEarthSurfaceGravity, h).density;
        ASSERT_LT(density, last) << h << " m";
        ASSERT_GT(density, 0) << h << " m";
        last = density;
    }
    EXPECT_EQ(sim::AirAt(earth, kEarthSurfaceGravity, 1000e3 + 1).density, 0.0);
    EXPECT_EQ(sim::AtmosphereTop(earth), 1000e3);
}

// ρ0 at the ground, ρ0/e one scale height up, and the end of the air where
// the density falls below 1e-12 kg/m³ (h = H ln(ρ0 / 1e-12)).
TEST(ExponentialAtmosphereTest, SurfaceScaleHeightAndTop) {
    const struct {
        const char* body;
        double surfaceDensity, scaleHeight, surfaceGravity;
    } bodies[] = {{"Mars", 0.020, 11.1e3, 3.7278}, {"Venus", 65, 15.9e3, 8.8706}, {"Titan", 5.4, 40e3, 1.3587}};
    for (const auto& b : bodies) {
        AIR_OF(air, b.body);
        const double top = b.scaleHeight * std::log(b.surfaceDensity / 1e-12);
        EXPECT_NEAR(sim::AirAt(air, b.surfaceGravity, 0).density, b.surfaceDensity, 1e-9 * b.surfaceDensity) << b.body;
        EXPECT_NEAR(sim::AirAt(air, b.surfaceGravity, b.scaleHeight).density, b.surfaceDensity / std::exp(1.0),
                    1e-9 * b.surfaceDensity)
            << b.body;
        EXPECT_NEAR(sim::AtmosphereTop(air), top, 1.0) << b.body;
        EXPECT_GE(sim::AirAt(air, b.surfaceGravity, top - 10).density, 1e-12) << b.body;
        EXPECT_EQ(sim::AirAt(air, b.surfaceGravity, top + 10).density, 0.0) << b.body;
        // Isothermal: the weight of the column above the ground, p = ρ0 g H.
        EXPECT_NEAR(sim::AirAt(air, b.surfaceGravity, 0).pressure, b.surfaceDensity * b.surfaceGravity * b.scaleHeight,
                    1e-6 * b.surfaceDensity * b.surfaceGravity * b.scaleHeight)
            << b.body;
    }
    // Venus's column weighs about the 9.2 MPa measured at its surface.
    AIR_OF(venus, "Venus");
    EXPECT_NEAR(sim::AirAt(venus, 8.8706, 0).pressure, 9.2e6, 0.05 * 9.2e6);
}

TEST(AtmosphereTableTest, BodiesWithoutAirHaveNone) {
    for (const char* body : {"Moon", "Sun", "Mercury", "Jupiter", "Phobos"})
        EXPECT_EQ(sim::BodyAtmosphere(body), nullptr) << body;
}

}  // namespace

// A craft attached to a crawler standing on the Moon: its engines push the
// whole assembly, and an uneven push turns it at the rate the torque gives.
#include <cmath>

#include "VesselFixture.h"

namespace {

// The craft's figures (its class definition): hover engine 7, 20 m behind
// its centre, pushes 400 kN along its y axis; 8 t empty, 10 t of propellant;
// moment of inertia about x per mass 3.41 m². A plain crawler has no mass,
// and the craft sits at its nominal place, 4 m (the two sizes) along the
// crawler's x axis.
const double kHoverThrust = 400e3;   // N
const double kHoverArm = 20;         // m
const double kCraftMass = 18000;     // kg
const double kPmiX = 3.41, kPmiZ = 1.56;  // m²
const double kOffset = 4;            // m

const char* const kMoon = "BEGIN_ENVIRONMENT\n  Date MJD 51982.0\nEND_ENVIRONMENT\n";

class AttachedThrustTest : public VesselTest {};

TEST_F(AttachedThrustTest, OneTailHoverEngineTurnsTheCrawlerItLifts) {
    Start("Carrier:Crawler\n  STATUS Landed Moon\n  POS -30 41\n  ALT 4.2\n  AROT -12.5 33.1 4.4\nEND\n"
          "KV1:KORVAN3\n  STATUS Landed Moon\n  THLEVEL 7:1\n  ATTACHED 0:2,Carrier\nEND\n",
          sim::Options(), kMoon);
    const int frames = 3;
    Steps(frames);
    const double t = frames * sim->Dt();
    const sim::MotionState& m = Record("Carrier").motion;
    EXPECT_FALSE(m.resting);
    // About x: the engine's torque over the craft's own moment.
    const double alphaX = kHoverThrust * kHoverArm / (kCraftMass * kPmiX);
    EXPECT_NEAR(std::fabs(m.w_V.x), alphaX * t, 0.01 * alphaX * t);
    EXPECT_GT(std::fabs(m.w_V.x) / (M_PI / 180), 440);  // degrees a second: the fuzzed file's 447
    // About z: the push at the craft's offset over its moment there.
    const double alphaZ = kHoverThrust * kOffset / (kCraftMass * (kPmiZ + kOffset * kOffset));
    EXPECT_NEAR(std::fabs(m.w_V.z), alphaZ * t, 0.05 * alphaZ * t);
}

TEST_F(AttachedThrustTest, WithoutThrustTheCrawlerStaysAtRest) {
    Start("Carrier:Crawler\n  STATUS Landed Moon\n  POS -30 41\n  ALT 4.2\n  AROT -12.5 33.1 4.4\nEND\n"
          "KV1:KORVAN3\n  STATUS Landed Moon\n  ATTACHED 0:2,Carrier\nEND\n",
          sim::Options(), kMoon);
    const sim::MotionState before = Record("Carrier").motion;
    Steps(150);
    const sim::MotionState& m = Record("Carrier").motion;
    EXPECT_TRUE(m.resting);
    EXPECT_EQ(0, m.w_V.x);
    EXPECT_EQ(0, m.w_V.y);
    EXPECT_EQ(0, m.w_V.z);
    // Where it stood on the turning ground.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(before.r_VB_T.data[i], m.r_VB_T.data[i], 1e-6);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(before.R_VT.data[i], m.R_VT.data[i], 1e-9);
}

}  // namespace

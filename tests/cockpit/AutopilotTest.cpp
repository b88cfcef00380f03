// The autopilots fly a vessel through its own thrusters: each attitude hold
// brings the nose to its direction and keeps it there within 1° for a minute
// of simulated time, and the hover hold keeps an altitude within 1 m. The
// directions are worked out here from the vessel's state, not asked of the
// autopilot.
#include <gtest/gtest.h>

#include <cmath>

#include "cockpit/Autopilot.h"
#include "korvan/Simulation.h"

namespace app {
namespace {

constexpr double kDegree = M_PI / 180;
constexpr double kDt = 0.05;  // s

struct Dir {
    double x, y, z;
};
Dir Unit(Dir d) {
    const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / n, d.y / n, d.z / n};
}
double Angle(Dir a, Dir b) {
    a = Unit(a);
    b = Unit(b);
    return std::acos(std::max(-1.0, std::min(1.0, a.x * b.x + a.y * b.y + a.z * b.z)));
}

// A KORVAN3 in a 400 km orbit of the Earth, tumbling.
const char* const kOrbit =
    "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60310.5\nEND_ENVIRONMENT\n"
    "BEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Orbiting Earth\n  RPOS 0 0 6778000\n  RVEL -7668.6 0 0\n"
    "  AROT 30 -50 20\n  VROT 0.02 -0.03 0.01\nEND\nEND_SHIPS\n";

void Fly(sim::Simulation& sim, AttitudeHold hold, AttitudeState& state) {
    sim::VesselInfo info;
    bool still = false;
    ASSERT_TRUE(sim.Info("KV1", info));
    sim::Error err;
    for (const GroupLevel& g : SteerAttitude(hold, info, kDt, state, still)) {
        ASSERT_TRUE(sim.SetGroupLevel("KV1", g.group, g.level, err)) << err.message;
    }
    sim.Step();
}

// The direction each hold points the nose to, from position and velocity
// about the Earth's centre (r × v: the orbit's angular momentum).
Dir Wanted(AttitudeHold hold, const sim::VesselInfo& i) {
    const Dir r{i.pos.x, i.pos.y, i.pos.z}, v{i.vel.x, i.vel.y, i.vel.z};
    const Dir h{r.y * v.z - r.z * v.y, r.z * v.x - r.x * v.z, r.x * v.y - r.y * v.x};
    switch (hold) {
    case AttitudeHold::Prograde: return v;
    case AttitudeHold::Retrograde: return {-v.x, -v.y, -v.z};
    case AttitudeHold::Normal: return h;
    case AttitudeHold::Antinormal: return {-h.x, -h.y, -h.z};
    case AttitudeHold::RadialOut: return r;
    default: return {-r.x, -r.y, -r.z};
    }
}

TEST(Autopilot, EachAttitudeHoldKeepsTheNoseWithinADegreeForAMinute) {
    for (AttitudeHold hold : {AttitudeHold::Prograde, AttitudeHold::Retrograde, AttitudeHold::Normal,
                              AttitudeHold::Antinormal, AttitudeHold::RadialOut, AttitudeHold::RadialIn,
                              AttitudeHold::Level}) {
        sim::Options options;
        options.dt = kDt;
        sim::Simulation sim(options);
        sim::Error err;
        ASSERT_TRUE(sim.LoadScenarioText(kOrbit, "orbit", err)) << err.message;
        AttitudeState state;
        // Two minutes to turn there from the tumble, then a minute held.
        for (int i = 0; i < static_cast<int>(120 / kDt); ++i) Fly(sim, hold, state);
        double worst = 0;
        for (int i = 0; i < static_cast<int>(60 / kDt); ++i) {
            Fly(sim, hold, state);
            sim::VesselInfo info;
            sim::FlightData flight;
            ASSERT_TRUE(sim.Info("KV1", info) && sim.Flight("KV1", flight));
            const double* m = info.rotation;
            const Dir nose{m[2], m[5], m[8]};
            const double off = hold == AttitudeHold::Level
                                   ? std::max(std::fabs(flight.pitch), std::fabs(flight.bank))
                                   : Angle(nose, Wanted(hold, info));
            worst = std::max(worst, off);
        }
        EXPECT_LT(worst, 1 * kDegree) << AttitudeHoldName(hold) << ": " << worst / kDegree << "°";
    }
}

// Over the Moon the hover engines hold a height within 1 m once there, and
// a vertical speed asked for.
TEST(Autopilot, HoverHoldKeepsTheAltitudeWithinAMetre) {
    sim::Options options;
    options.dt = kDt;
    sim::Simulation sim(options);
    sim::Error err;
    ASSERT_TRUE(sim.LoadScenarioText("BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60310.5\nEND_ENVIRONMENT\n"
                                     "BEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Landed Moon\n  POS 23.4733 0.6741\n"
                                     "  HEADING 0\nEND\nEND_SHIPS\n",
                                     "moon", err))
        << err.message;
    sim::FlightData flight;
    ASSERT_TRUE(sim.Flight("KV1", flight));
    HoverState hover;
    hover.hold = HoverHold::Altitude;
    hover.target = flight.altitude + 50;
    auto fly = [&] {
        ASSERT_TRUE(sim.Flight("KV1", flight));
        ASSERT_TRUE(sim.SetGroupLevel("KV1", "hover", SteerHover(hover, flight, kDt), err)) << err.message;
        sim.Step();
    };
    for (int i = 0; i < static_cast<int>(60 / kDt); ++i) fly();
    double worst = 0;
    for (int i = 0; i < static_cast<int>(60 / kDt); ++i) {
        fly();
        ASSERT_TRUE(sim.Flight("KV1", flight));
        worst = std::max(worst, std::fabs(flight.altitude - hover.target));
    }
    EXPECT_LT(worst, 1.0);
    hover.hold = HoverHold::VerticalSpeed;
    hover.target = -1;
    for (int i = 0; i < static_cast<int>(10 / kDt); ++i) fly();
    ASSERT_TRUE(sim.Flight("KV1", flight));
    EXPECT_NEAR(flight.verticalSpeed, -1, 0.05);
}

}  // namespace
}  // namespace app

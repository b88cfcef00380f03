// The coast forecast against the host's own flight of the same coast: the
// time of the first change of reference body (or of meeting the ground)
// and the periapsis of the pass about the next body, for each kind of
// change (into a moon's sphere, out to the parent's, out of the Earth's to
// the Sun's), each within 1 % of what the host flies at short frames; and
// the vessel itself is left as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "cockpit/Instruments.h"
#include "korvan/Simulation.h"

namespace app {
namespace {

std::string Scenario(const char* mjd, const char* status, const char* rpos, const char* rvel) {
    return std::string("BEGIN_ENVIRONMENT\n  Date MJD ") + mjd + "\nEND_ENVIRONMENT\nBEGIN_SHIPS\nP:Probe\n  STATUS " +
           status + "\n  RPOS " + rpos + "\n  RVEL " + rvel + "\nEND\nEND_SHIPS\n";
}

struct Case {
    const char* name;
    std::string scenario;
    double dt;       // the host's frames, s
    const char* change;  // the body event's text ("Earth to Moon"), or null for a touchdown
};

TEST(Forecast, TheCoastAheadIsWhereTheHostFliesIt) {
    const Case cases[] = {
        // After the lunar-transfer example's burn: the pass 4,250 km above
        // the Moon some four days on.
        {"into the Moon's sphere",
         Scenario("60310.50162152778", "Orbiting Earth", "4355101.92761745 283825.5759156626 5080726.7958016135",
                  "-7808.547660350234 853.9983480930603 7436.3250419062215"),
         10, "Earth to Moon"},
        // 10,000 km from the Moon's centre at 1.5 times its escape speed.
        {"out of the Moon's sphere", Scenario("60310.5", "Orbiting Moon", "10000000 0 0", "1485 0 200"), 10,
         "Moon to Earth"},
        // From 400 km above the Earth at 11.6 km/s, away from the Moon.
        {"out of the Earth's sphere", Scenario("60310.5", "Orbiting Earth", "0 0 6771000", "11600 0 0"), 20,
         "Earth to Sun"},
        // A fall onto the Moon from 1,000 km.
        {"onto the ground", Scenario("60310.5", "Orbiting Moon", "0 0 2737400", "0 0 -100"), 0.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Options o;
        o.dt = c.dt;
        sim::Simulation s(o);
        sim::Error err;
        ASSERT_TRUE(s.LoadScenarioText(c.scenario, "coast.scn", err)) << err.message;
        double at = -1;
        std::string text;
        s.SetEventSink([&](const sim::Event& e) {
            if (at < 0 && (c.change ? e.kind == "body" : e.kind == "touchdown")) {
                at = e.simTime;
                text = e.text;
            }
        });
        const std::string before = s.SaveScenarioText();
        sim::CoastForecast f;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(s.ForecastCoast("P", 30 * 86400.0, f));
        const double ms = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
        EXPECT_EQ(s.SaveScenarioText(), before) << "the forecast moved the vessel";
        while (at < 0 && s.SimTime() < 30 * 86400.0) s.Step();
        ASSERT_GT(at, 0) << "the host never flew the change";
        EXPECT_NEAR(f.after, at, 0.01 * at);
        if (c.change) {
            EXPECT_EQ(f.outcome, sim::CoastForecast::BodyChange);
            EXPECT_EQ(text, f.from + " to " + f.to);
        } else {
            EXPECT_EQ(f.outcome, sim::CoastForecast::Ground);
            EXPECT_EQ(f.from, "Moon");
        }
        std::printf("%s: forecast %.1f s, flown %.1f s (%.3f %%), in %.1f ms\n", c.name, f.after, at,
                    100 * (f.after - at) / at, ms);
        if (f.periapsisAfter < 0) continue;
        // On to the closest point of the pass, as the host flies it.
        sim::FlightData flight, closest;
        closest.altitude = 1e30;
        for (double until = s.SimTime() + 3 * (f.periapsisAfter - at); s.SimTime() < until; s.Step()) {
            ASSERT_TRUE(s.Flight("P", flight));
            if (flight.altitude < closest.altitude) closest = flight;
        }
        EXPECT_NEAR(f.there.periapsisAltitude, closest.altitude, 0.01 * closest.altitude);
        EXPECT_NEAR(f.there.eccentricity, closest.eccentricity, 0.01 * closest.eccentricity);
        EXPECT_NEAR(f.there.inclination, closest.inclination, 0.01);
        std::printf("%s: periapsis %.1f km forecast, %.1f km flown\n", c.name, f.there.periapsisAltitude / 1e3,
                    closest.altitude / 1e3);
    }
}

// A fall straight down onto the Moon takes the time of Kepler's radial
// orbit, t(r) = √(a³/μ) (η − sin η) with r = a (1 − cos η), from 1,000 km
// at 100 m/s down to the mean radius (the Earth's pull changes it by far
// less than a second).
TEST(Forecast, AFallStraightDownTakesKeplersTime) {
    const double gm = 4.9028e12, radius = 1737.4e3, r0 = radius + 1000e3, v0 = 100;
    const double a = 1 / (2 / r0 - v0 * v0 / gm);
    auto since = [&](double r) {
        const double eta = std::acos(1 - r / a);
        return std::sqrt(a * a * a / gm) * (eta - std::sin(eta));
    };
    sim::Simulation s{sim::Options()};
    sim::Error err;
    ASSERT_TRUE(s.LoadScenarioText(Scenario("60310.5", "Orbiting Moon", "0 0 2737400", "0 0 -100"), "fall.scn", err))
        << err.message;
    sim::CoastForecast f;
    ASSERT_TRUE(s.ForecastCoast("P", 86400, f));
    EXPECT_EQ(f.outcome, sim::CoastForecast::Ground);
    EXPECT_NEAR(f.after, since(r0) - since(radius), 1.0);
}

// The cockpit looks ahead only where an orbit can take the vessel out of
// its body's sphere or into a moon's.
TEST(Forecast, OnlyOrbitsThatReachASphereAreLookedAhead) {
    const double mjd = 60310.5;
    sim::FlightData f;
    f.body = "Earth";
    f.bodyIndex = sim::FindBody("Earth");
    f.bodyRadius = 6371e3;
    f.hasOrbit = true;
    const struct {
        double periapsis, apoapsis, period;  // km, km, s
        bool possible;
    } cases[] = {
        {400, 420, 5550, false},                              // low orbit
        {300, 35786, 38000, false},                           // to geostationary height
        {300, 374000, 850000, true},                          // to the Moon
        {300, INFINITY, INFINITY, true},                      // open: out of the Earth's sphere
        {700000, 800000, 6e6, true},                          // near the edge of the Earth's sphere
    };
    for (const auto& c : cases) {
        f.periapsisAltitude = c.periapsis * 1e3;
        f.apoapsisAltitude = c.apoapsis * 1e3;
        f.period = c.period;
        double horizon = 0;
        EXPECT_EQ(ChangeOfBodyPossible(f, mjd, horizon), c.possible) << c.periapsis << " to " << c.apoapsis << " km";
        if (c.possible) {
            EXPECT_GT(horizon, std::isfinite(c.period) ? c.period : 86400.0);
        }
    }
}

}  // namespace
}  // namespace app

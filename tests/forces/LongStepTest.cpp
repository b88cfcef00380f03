// Long frame steps keep the accuracy of short ones: a low orbit with every
// force over a day, a lunar transfer coast over four days and an orbit of
// eccentricity 0.9 over ten revolutions, each flown by the host at frame
// steps from 0.02 s to 1,000 s against the test's own integration of the
// same forces (the classical fourth-order Runge-Kutta method at a step far
// below the orbit's time scale): the pull of the Earth and its flattening,
// of every other body at its place of the date (the host's body table, the
// bodies' input here), and the air's drag on the craft.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Integrate.h"
#include "korvan/Simulation.h"
#include "Orbitersdk.h"
#include "world/Bodies.h"
#include "world/BodyStates.h"
#include "world/forces/Atmosphere.h"
#include "world/forces/Drag.h"
#include "world/forces/Oblateness.h"

namespace {

using namespace forces_test;

const double kEarthJ2 = 1.0826e-3;
const double kPi = 3.14159265358979323846;
const double kStartMjd = 51544.5;

// The craft: its mass and drag figures, its axes kept along the global ones.
const double kMass = 18000;                      // kg
const double kCw[4] = {0.9, 0.9, 2.0, 1.4};
const VECTOR3 kCrossSections = {{5.56, 7.71, 4.81}};  // m²

class DragCraft : public VESSEL3 {
public:
    DragCraft(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(kMass);
        SetSize(3);
        SetCW(kCw[0], kCw[1], kCw[2], kCw[3]);
        SetCrossSections(kCrossSections);
        SetPMI(_V(3.41, 4.3, 1.56));
    }
};
VESSEL* MakeCraft(OBJHANDLE h, int fm) { return new DragCraft(h, fm); }
void DeleteCraft(VESSEL* v) { delete v; }

VECTOR3 ToV(const sim::Vec3& v) { return _V(v.x, v.y, v.z); }

// The test's own integration, from the Earth's centre.
class Reference {
public:
    explicit Reference(double mjd0) : mjd0_(mjd0) {}

    VECTOR3 Acceleration(double t, const VECTOR3& r, const VECTOR3& v) {
        bodies_.Update(mjd0_ + t / kSecondsPerDay);
        const sim::BodyState& e = bodies_[earth_];
        const double d = sim::Length(r), z = sim::Dot(r, e.pole);
        const double k = -1.5 * kEarthJ2 * kEarthGM * kEarthRadius * kEarthRadius / std::pow(d, 5);
        VECTOR3 a = r * (-kEarthGM / (d * d * d)) + (r * (1 - 5 * z * z / (d * d)) + e.pole * (2 * z)) * k;
        for (int b = 0; b < sim::BodyCount(); ++b) {
            if (b == earth_) continue;
            const VECTOR3 s = bodies_[b].pos - e.pos, toward = s - r;
            const double ls = sim::Length(s), lt = sim::Length(toward);
            a = a + (toward * (1 / (lt * lt * lt)) - s * (1 / (ls * ls * ls))) * sim::BodyGM(b);
        }
        const double height = d - kEarthRadius;
        if (height < sim::AtmosphereTop(*air_)) {
            const double rho = sim::AirAt(*air_, kEarthGM / (kEarthRadius * kEarthRadius), height).density;
            // The air turns with the Earth: r × pole in these left-handed axes.
            const VECTOR3 airspeed = v - sim::Cross(r, e.pole) * e.rate;
            const double speed = sim::Length(airspeed);
            if (rho > 0 && speed > 0) {
                const double area = sim::DragArea(kCw, kCrossSections, airspeed * (1 / speed));
                a = a + airspeed * (-0.5 * rho * speed * area / kMass);
            }
        }
        return a;
    }
    // Position and velocity after `duration` seconds, in steps of at most
    // `most` seconds and of `share` of the orbit's time scale where it is.
    State After(State s, double duration, double most, double share) {
        for (double t = 0; t < duration;) {
            const double d = sim::Length(s.r);
            double h = std::fmin(most, share * std::sqrt(d * d * d / kEarthGM));
            if (t + h > duration) h = duration - t;
            s = Rk4Step(s, t, h, [&](double time, const VECTOR3& r, const VECTOR3& v) { return Acceleration(time, r, v); });
            t += h;
        }
        return s;
    }

private:
    double mjd0_;
    sim::BodyTable bodies_;
    int earth_ = sim::FindBody("Earth");
    const sim::Atmosphere* air_ = sim::BodyAtmosphere("Earth");
};

// The host's flight of the craft from the same start, at one frame step; its
// place from the Earth's centre at the end, whatever its reference body.
VECTOR3 HostAfter(double mjd0, const State& start, double dt, double duration) {
    sim::Options o;
    o.dt = dt;
    sim::Simulation s(o);
    s.RegisterClass("DragCraft", MakeCraft, DeleteCraft);
    char text[600];
    std::snprintf(text, sizeof text,
                  "BEGIN_ENVIRONMENT\n  Date MJD %.17g\nEND_ENVIRONMENT\nBEGIN_SHIPS\nSat:DragCraft\n"
                  "  STATUS Orbiting Earth\n  RPOS %.17g %.17g %.17g\n  RVEL %.17g %.17g %.17g\nEND\nEND_SHIPS\n",
                  mjd0, start.r.x, start.r.y, start.r.z, start.v.x, start.v.y, start.v.z);
    sim::Error err;
    EXPECT_TRUE(s.LoadScenarioText(text, "long.scn", err)) << err.message;
    const long frames = std::lround(std::ceil(duration / dt - 1e-9));
    for (long i = 0; i < frames; ++i) s.Step();
    sim::VesselInfo info;
    EXPECT_TRUE(s.Info("Sat", info));
    sim::BodyTable bodies;
    bodies.Update(s.Mjd());
    const int b = sim::FindBody(info.body.c_str());
    return bodies[b].pos - bodies[sim::FindBody("Earth")].pos + ToV(info.pos);
}

// Durations end at a whole number of the longest frame step (x100,000 at
// 50 frames a second).
const double kLongestStep = 2000;  // s
double WholeFrames(double duration) { return std::ceil(duration / kLongestStep) * kLongestStep; }

struct Flight {
    const char* name;
    double mjd0;
    State start;
    double duration;   // s
    double within;     // m
    double refMost, refShare;  // the reference's step: at most (s), share of the time scale
    std::vector<double> steps;  // the host's frame steps, s
};

// The Earth's north pole at J2000, the equinox and 90° east of it.
const double kObliquity = 23.4392911 * kDegree;
const VECTOR3 kPole = {{0, std::cos(kObliquity), std::sin(kObliquity)}};
const VECTOR3 kEquinox = {{1, 0, 0}};
const VECTOR3 kEast = sim::Cross(kEquinox, kPole);
// Inclined 51.6° (as the space station): north of east.
const VECTOR3 kInclined = kEast * std::cos(51.6 * kDegree) + kPole * std::sin(51.6 * kDegree);

Flight LowOrbit(std::vector<double> steps) {
    const double r = kEarthRadius + 400e3;
    return {"low orbit, a day", kStartMjd, {kEquinox * r, kInclined * std::sqrt(kEarthGM / r)}, WholeFrames(kSecondsPerDay), 0.2, 1.0,
            1e-3, steps};
}

Flight Eccentric() {
    const double rp = 7000e3, e = 0.9, a = rp / (1 - e);
    const double period = 2 * kPi * std::sqrt(a * a * a / kEarthGM);
    const double vp = std::sqrt(kEarthGM * (1 + e) / rp);
    return {"e = 0.9, ten revolutions", kStartMjd, {kEquinox * rp, kInclined * vp}, WholeFrames(10 * period), 10.0, 60.0, 1e-3,
            {1, 10, 100, 1000}};
}

Flight LunarCoast() {
    // After the burn of the lunar-transfer example (its pass is 4,250 km
    // above the Moon, some 4.5 days on).
    const State start{{{4355101.92761745, 283825.5759156626, 5080726.7958016135}},
                      {{-7808.547660350234, 853.9983480930603, 7436.3250419062215}}};
    return {"lunar transfer coast, four days", 60310.50162152778, start, WholeFrames(4 * kSecondsPerDay), 1000.0, 20.0, 1e-3,
            {1, 10, 100, 1000}};
}

class LongStepTest : public ::testing::TestWithParam<Flight> {};

TEST_P(LongStepTest, EveryStepEndsWhereTheReferenceDoes) {
    const Flight& f = GetParam();
    Reference ref(f.mjd0);
    const VECTOR3 expected = ref.After(f.start, f.duration, f.refMost, f.refShare).r;
    for (double dt : f.steps) {
        const double off = sim::Length(HostAfter(f.mjd0, f.start, dt, f.duration) - expected);
        EXPECT_LT(off, f.within) << f.name << ", step " << dt << " s";
        std::printf("%s, step %g s: %.4g m off\n", f.name, dt, off);
    }
}

std::string FlightName(const ::testing::TestParamInfo<Flight>& info) {
    static const char* const kNames[] = {"LowOrbitLongSteps", "LowOrbitDefaultStep", "Eccentric", "LunarCoast"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Flights, LongStepTest,
                         ::testing::Values(LowOrbit({1, 10, 100, 1000, 2000}), LowOrbit({0.02}), Eccentric(), LunarCoast()),
                         FlightName);

}  // namespace

namespace {

// A fall to the Moon from 100 km, thrown down at 50 m/s, in frames of 200 s
// (x10,000 at the default step): the craft comes down on the surface with
// the speed of the fall there (from the energy of the Moon's pull; the
// Earth's and the Sun's tides change it by far less than the 1 % allowed).
TEST(LongStepTouchdownTest, ComesDownWithTheSpeedAtContact) {
    const double moonRadius = 1.738e6, height = 100e3, thrown = 50;
    const double expected = std::sqrt(thrown * thrown + 2 * kMoonGM * (1 / moonRadius - 1 / (moonRadius + height)));
    sim::Options o;
    o.dt = 200;
    sim::Simulation s(o);
    s.RegisterClass("DragCraft", MakeCraft, DeleteCraft);
    char text[400];
    std::snprintf(text, sizeof text,
                  "BEGIN_ENVIRONMENT\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\nLander:DragCraft\n"
                  "  STATUS Orbiting Moon\n  RPOS 0 %.17g 0\n  RVEL 0 %.17g 0\nEND\nEND_SHIPS\n",
                  moonRadius + height, -thrown);
    sim::Error err;
    ASSERT_TRUE(s.LoadScenarioText(text, "fall.scn", err)) << err.message;
    std::vector<sim::Event> touchdowns;
    s.SetEventSink([&](const sim::Event& e) {
        if (e.kind == "touchdown") touchdowns.push_back(e);
    });
    sim::VesselInfo info;
    for (int frame = 0; frame < 10; ++frame) {
        s.Step();
        ASSERT_TRUE(s.Info("Lander", info));
        if (info.groundContact) break;
    }
    ASSERT_TRUE(info.groundContact);
    EXPECT_NEAR(sim::Length(ToV(info.pos)), moonRadius, 1e-3);
    EXPECT_NEAR(sim::Length(ToV(info.vel)), expected, 0.01 * expected);
    // The event carries the time of contact inside its 200 s frame: the
    // radial fall integrated here in steps of a millisecond, with the
    // Moon's flattening at the fall's latitude (its pole is 1.5° from the
    // ecliptic's, along which the craft falls): 0.1 s over the fall.
    sim::BodyTable bodies;
    bodies.Update(51544.5);
    const double sinLat = bodies[sim::FindBody("Moon")].pole.y;
    const double p2 = (3 * sinLat * sinLat - 1) / 2, j2 = sim::BodyJ2("Moon");
    const double t = RadialFallTime(moonRadius + height, -thrown, moonRadius, [&](double x) {
        return -kMoonGM / (x * x) * (1 - 3 * j2 * (moonRadius / x) * (moonRadius / x) * p2);
    });
    ASSERT_EQ(touchdowns.size(), 1u);
    EXPECT_NEAR(touchdowns[0].simTime, t, 0.01);
    EXPECT_EQ(touchdowns[0].vessel, "Lander");
    EXPECT_NE(touchdowns[0].text.find("on Moon at "), std::string::npos) << touchdowns[0].text;
}

}  // namespace

namespace {

// A fall from 50 km above the top of the Earth's air, from rest over the
// equator, in one frame of 1,000 s: the entry into the air is reported at
// the time of the radial fall integrated here (the Earth's pull and its
// flattening at the equator), and the touchdown after it.
TEST(LongStepAirTest, EntryIntoTheAirIsFoundInsideTheStep) {
    const double top = kEarthRadius + sim::AtmosphereTop(*sim::BodyAtmosphere("Earth"));
    const double start = top + 50e3;
    sim::Options o;
    o.dt = 1000;
    sim::Simulation s(o);
    s.RegisterClass("DragCraft", MakeCraft, DeleteCraft);
    char text[400];
    std::snprintf(text, sizeof text,
                  "BEGIN_ENVIRONMENT\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\nFaller:DragCraft\n"
                  "  STATUS Orbiting Earth\n  RPOS %.17g 0 0\n  RVEL 0 0 0\nEND\nEND_SHIPS\n",
                  start);
    sim::Error err;
    ASSERT_TRUE(s.LoadScenarioText(text, "air.scn", err)) << err.message;
    std::vector<sim::Event> events;
    s.SetEventSink([&](const sim::Event& e) {
        if (e.kind == "air" || e.kind == "touchdown") events.push_back(e);
    });
    s.Step();
    const double t = RadialFallTime(start, 0, top, [](double x) {
        return -kEarthGM / (x * x) * (1 + 1.5 * kEarthJ2 * (kEarthRadius / x) * (kEarthRadius / x));
    });
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "air");
    EXPECT_NEAR(events[0].simTime, t, 0.05);
    EXPECT_NE(events[0].text.find("into the air of Earth"), std::string::npos) << events[0].text;
    if (events.size() > 1) {
        EXPECT_EQ(events[1].kind, "touchdown");
        EXPECT_GT(events[1].simTime, events[0].simTime);
    }
}

}  // namespace

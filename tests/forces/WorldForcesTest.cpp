// The forces as the host's motion applies them to vessels over the moving,
// turning bodies: the node of an Earth orbit turns, a low orbit decays, a
// fall peaks at its terminal speed, a spin dies down in air, and thrust
// follows the air's pressure. Each against figures the test works out.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Integrate.h"
#include "korvan/Simulation.h"
#include "Orbitersdk.h"
#include "TempFolder.h"
#include "world/BodyStates.h"
#include "world/forces/Atmosphere.h"

namespace {

using namespace forces_test;

const double kObliquity = 23.4392911 * kDegree;  // of the ecliptic at J2000
const double kEarthJ2 = 1.0826e-3;
const double kPi = 3.14159265358979323846;

// The Earth's north pole at J2000 in the global axes (left-handed: the
// right-handed ecliptic X, Y, Z is the global x, z, y), the equinox in its
// equator, and the direction 90° east of it (the ground's turn carries a
// point at the equinox that way: r × pole in these axes).
const VECTOR3 kPole = {{0, std::cos(kObliquity), std::sin(kObliquity)}};
const VECTOR3 kEquinox = {{1, 0, 0}};
const VECTOR3 kEast = sim::Cross(kEquinox, kPole);

// A test craft with the drag, spin and thrust figures of the test.
struct CraftFigures {
    double mass = 18000;
    double cw[4] = {0.9, 0.9, 2.0, 1.4};
    VECTOR3 crossSections = {{5.56, 7.71, 4.81}};
    VECTOR3 rotDrag = {{1.5, 1.5, 1.5}};
    double size = 3;
    VECTOR3 pmi = {{3.41, 4.3, 1.56}};
    // One thruster pushing along +y (0: none).
    double thrust = 0, isp0 = 4000, ispRef = 0, pRef = 101400;
};
CraftFigures g_figures[2];  // of the classes "Craft0" and "Craft1"

template <int N>
class Craft : public VESSEL3 {
public:
    Craft(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        const CraftFigures& f = g_figures[N];
        SetEmptyMass(f.mass);
        SetSize(f.size);
        SetCW(f.cw[0], f.cw[1], f.cw[2], f.cw[3]);
        SetCrossSections(f.crossSections);
        SetRotDrag(f.rotDrag);
        SetPMI(f.pmi);
        if (f.thrust > 0) {
            PROPELLANT_HANDLE tank = CreatePropellantResource(1000);
            CreateThruster(_V(0, 0, 0), _V(0, 1, 0), f.thrust, tank, f.isp0, f.ispRef, f.pRef);
        }
    }
};
template <int N>
VESSEL* MakeCraft(OBJHANDLE h, int fm) {
    return new Craft<N>(h, fm);
}
void DeleteCraft(VESSEL* v) { delete v; }

std::string Num(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}
std::string Vec(const VECTOR3& v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }
VECTOR3 ToV(const sim::Vec3& v) { return _V(v.x, v.y, v.z); }

// A vessel block over the Earth at the scenario's date (J2000).
std::string Orbiter(const std::string& header, const VECTOR3& pos, const VECTOR3& vel,
                    const std::string& extra = "") {
    return header + "\n  STATUS Orbiting Earth\n  RPOS " + Vec(pos) + "\n  RVEL " + Vec(vel) + "\n" + extra + "END\n";
}

class WorldForcesTest : public ::testing::Test {
protected:
    void Start(double dt, const std::string& ships) {
        g_figures[0] = g_figures[1] = CraftFigures();
        Configure();
        sim::Options o;
        o.dt = dt;
        o.twoBodyOnly = twoBodyOnly_;
        o.verletOnly = verletOnly_;
        sim_ = std::make_unique<sim::Simulation>(o);
        sim_->RegisterClass("Craft0", MakeCraft<0>, DeleteCraft);
        sim_->RegisterClass("Craft1", MakeCraft<1>, DeleteCraft);
        sim::Error err;
        ASSERT_TRUE(sim_->LoadScenarioText("BEGIN_ENVIRONMENT\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships +
                                               "END_SHIPS\n",
                                           "forces.scn", err))
            << err.message;
    }
    // Sets g_figures before the vessels are made.
    virtual void Configure() {}
    sim::VesselInfo Info(const std::string& name) {
        sim::VesselInfo info;
        EXPECT_TRUE(sim_->Info(name, info)) << name;
        return info;
    }
    sim::Simulation& S() { return *sim_; }

    TempFolder folder_;
    std::unique_ptr<sim::Simulation> sim_;
    bool twoBodyOnly_ = false;  // the Earth's point-mass pull alone
    bool verletOnly_ = false;   // one step of velocity Verlet per frame at any step
};

struct NodeCase {
    const char* name;
    double height, inclination, degreesPerDay;
};

class NodeInTheWorldTest : public WorldForcesTest, public ::testing::WithParamInterface<NodeCase> {};

// The ascending node (where the vessel crosses the Earth's equator going
// north) measured at each crossing over a day, eastward from the equinox.
TEST_P(NodeInTheWorldTest, TurnsAtThePublishedRate) {
    const NodeCase& c = GetParam();
    const double a = kEarthRadius + c.height, speed = std::sqrt(kEarthGM / a);
    const VECTOR3 vel = (kEast * std::cos(c.inclination) + kPole * std::sin(c.inclination)) * speed;
    Start(1.0, Orbiter("Sat", kEquinox * a, vel));
    double firstNode = 0, firstTime = 0, lastNode = 0, lastTime = 0;
    int crossings = 0;
    VECTOR3 before = ToV(Info("Sat").pos);
    while (S().SimTime() < kSecondsPerDay) {
        S().Step();
        const VECTOR3 now = ToV(Info("Sat").pos);
        const double z0 = sim::Dot(before, kPole), z1 = sim::Dot(now, kPole);
        if (z0 < 0 && z1 >= 0) {
            const double f = z0 / (z0 - z1);
            const VECTOR3 at = before + (now - before) * f;
            double node = std::atan2(sim::Dot(at, kEast), sim::Dot(at, kEquinox));
            const double time = S().SimTime() - (1 - f) * S().Dt();
            if (crossings == 0) {
                firstNode = node;
                firstTime = time;
            } else {
                while (node - lastNode > kPi) node -= 2 * kPi;
                while (node - lastNode < -kPi) node += 2 * kPi;
            }
            lastNode = node;
            lastTime = time;
            ++crossings;
        }
        before = now;
    }
    ASSERT_GE(crossings, 10) << c.name;
    const double measured = (lastNode - firstNode) / (lastTime - firstTime) / kDegree * kSecondsPerDay;
    EXPECT_NEAR(measured, c.degreesPerDay, 0.02 * std::fabs(c.degreesPerDay)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Earth, NodeInTheWorldTest,
                         ::testing::Values(NodeCase{"400 km at 51.6 deg", 400e3, 51.6 * kDegree, -5.0},
                                           NodeCase{"sun-synchronous 700 km at 98.19 deg", 700e3, 98.19 * kDegree,
                                                    360 / 365.2422}),
                         [](const ::testing::TestParamInfo<NodeCase>& info) { return std::to_string(info.index); });

// Two vessels on the same 200 km polar orbit, one with drag figures and one
// without: the difference of their mean semi-major axes leaves drag alone
// (flattening, Moon and Sun act on both alike). Against the standard decay
// rate of a near-circular orbit, da/dt = -(cw / m) <ρ A> √(GM a), with the
// mean over the orbit of the density where the craft flies (the flattening
// swings its height by some kilometres) times the section its box shows
// along its path (it keeps its attitude, the global axes).
class DecayInTheWorldTest : public WorldForcesTest {
protected:
    void Configure() override {
        g_figures[0].mass = 10000;
        for (double& cw : g_figures[0].cw) cw = 2.2;
        g_figures[0].crossSections = _V(10, 10, 10);
        g_figures[1].mass = 10000;
        for (double& cw : g_figures[1].cw) cw = 0;
    }
};

TEST_F(DecayInTheWorldTest, LowOrbitDecaysAtTheStandardRate) {
    const double a = kEarthRadius + 200e3, speed = std::sqrt(kEarthGM / a);
    Start(1.0, Orbiter("D:Craft0", kEquinox * a, kPole * speed) + Orbiter("P:Craft1", kEquinox * a, kPole * speed));
    const sim::Atmosphere* air = sim::BodyAtmosphere("Earth");
    ASSERT_NE(air, nullptr);
    const double period = 2 * kPi * a / speed;
    const int perOrbit = static_cast<int>(period / S().Dt());
    const int steps = 3 * perOrbit;
    double first = 0, last = 0, densityArea = 0;
    for (int i = 0; i < steps; ++i) {
        const sim::VesselInfo d = Info("D"), p = Info("P");
        const double gap = SemiMajorAxis({ToV(d.pos), ToV(d.vel)}, kEarthGM) - SemiMajorAxis({ToV(p.pos), ToV(p.vel)}, kEarthGM);
        if (i < perOrbit) first += gap;
        if (i >= steps - perOrbit) last += gap;
        const VECTOR3 u = ToV(d.vel) * (1.0 / sim::Length(ToV(d.vel)));
        const double height = sim::Length(ToV(d.pos)) - kEarthRadius;
        densityArea += sim::AirAt(*air, 9.8, height).density * (std::fabs(u.x) + std::fabs(u.y) + std::fabs(u.z)) * 10;
        S().Step();
    }
    densityArea /= steps;
    const double measured = (last - first) / perOrbit / ((steps - perOrbit) * S().Dt());
    const double expected = -2.2 / 10000 * densityArea * std::sqrt(kEarthGM * a);
    EXPECT_NEAR(measured, expected, 0.1 * std::fabs(expected)) << "m/s";
    // About the 1976 standard's 2.541e-10 kg/m³ at 200 km.
    EXPECT_NEAR(densityArea / (10 * 4 / kPi), 2.541e-10, 0.5 * 2.541e-10);
}

// The craft's figures, belly first down the Earth's polar axis (where the
// air stands still) and down Mars's: the speed peaks where drag equals
// weight, ½ ρ v² cw_y A_y = m g, with ρ of the 1976 standard (Earth) or
// ρ0 e^(-h/H) (Mars) and g of the height of the peak.
TEST_F(WorldForcesTest, FallPeaksAtTheTerminalSpeed) {
    const double h0 = 30e3;
    // +y along the pole: the simulator's Rx(a) turns +y to (0, cos a, -sin a).
    const std::string arot = "  AROT " + Num(-kObliquity / kDegree) + " 0 0\n";
    Start(0.01, Orbiter("F:Craft0", kPole * (kEarthRadius + h0), _V(0, 0, 0), arot));
    double peak = 0, peakHeight = 0;
    for (;;) {
        S().Step();
        const sim::VesselInfo f = Info("F");
        const double down = -sim::Dot(ToV(f.vel), kPole);
        const double height = sim::Length(ToV(f.pos)) - kEarthRadius;
        ASSERT_GT(height, 0) << "reached the ground still speeding up";
        if (down < peak) break;
        peak = down;
        peakHeight = height;
    }
    const double r = kEarthRadius + peakHeight;
    // At the pole the flattening takes 3 J2 GM R² / r⁴ off the pull.
    const double g = kEarthGM / (r * r) - 3 * kEarthJ2 * kEarthGM * kEarthRadius * kEarthRadius / (r * r * r * r);
    const sim::Atmosphere* air = sim::BodyAtmosphere("Earth");
    ASSERT_NE(air, nullptr);
    const double density = sim::AirAt(*air, 9.8, peakHeight).density;
    const CraftFigures& c = g_figures[0];
    const double terminal = std::sqrt(2 * c.mass * g / (density * c.cw[3] * c.crossSections.y));
    EXPECT_NEAR(peak, terminal, 0.02 * terminal) << "peak at " << peakHeight << " m";
}

// A spin dies down in the air as e^(-k t / I), with
// k = rd ½ ρ (|v| + size |ω|) size⁴, and keeps its rate in vacuum.
TEST_F(WorldForcesTest, SpinDiesDownInAirOnly) {
    const double h = 5e3;
    const double rate = 0.5;  // rad/s
    const std::string spin = "  VROT 0 " + Num(rate / kDegree) + " 0\n";  // about y, the stable axis
    Start(0.01, Orbiter("A:Craft0", kPole * (kEarthRadius + h), _V(0, 0, 0), spin) +
                    Orbiter("V:Craft0", kPole * (kEarthRadius + 2000e3), _V(0, 0, 0), spin));
    const sim::Atmosphere* air = sim::BodyAtmosphere("Earth");
    ASSERT_NE(air, nullptr);
    const CraftFigures& c = g_figures[0];
    const double inertia = c.pmi.y * c.mass;
    double expected = rate;
    for (int i = 0; i < 1000; ++i) {
        const sim::VesselInfo a = Info("A");
        const double height = sim::Length(ToV(a.pos)) - kEarthRadius;
        const double density = sim::AirAt(*air, 9.8, height).density;
        const double k = c.rotDrag.y * 0.5 * density * (sim::Length(ToV(a.vel)) + c.size * expected) * std::pow(c.size, 4);
        expected *= std::exp(-k * S().Dt() / inertia);
        S().Step();
    }
    EXPECT_NEAR(Info("A").angVel.y, expected, 0.01 * (rate - expected));
    EXPECT_LT(Info("A").angVel.y, 0.95 * rate);
    EXPECT_NEAR(Info("V").angVel.y, rate, 1e-12);
}

// Two craft side by side 1 km over the pole, each pushing up with the same
// vacuum thrust; one declared that its specific impulse falls to 3/4 at
// 101.4 kPa. At 1 km the 1976 standard gives 89,876 Pa, so that one's
// thrust is 1 - 0.25 · 89876/101400 of the other's.
class ThrustInTheWorldTest : public WorldForcesTest {
protected:
    void Configure() override {
        for (CraftFigures& f : g_figures) {
            f.mass = 10000;
            for (double& cw : f.cw) cw = 0;
            f.thrust = 200000;
        }
        g_figures[0].ispRef = 3000;
    }
};

TEST_F(ThrustInTheWorldTest, ThrustFollowsThePressureFigures) {
    const VECTOR3 at = kPole * (kEarthRadius + 1000);
    const std::string arot = "  AROT " + Num(-kObliquity / kDegree) + " 0 0\n";  // +y along the pole
    Start(0.01, Orbiter("T:Craft0", at, _V(0, 0, 0), arot) + Orbiter("U:Craft1", at, _V(0, 0, 0), arot));
    sim::Error err;
    ASSERT_TRUE(S().SetThrusterLevel("T", 0, 1.0, err)) << err.message;
    ASSERT_TRUE(S().SetThrusterLevel("U", 0, 1.0, err)) << err.message;
    for (int i = 0; i < 10; ++i) S().Step();
    const double t = 10 * S().Dt();
    const double gained = sim::Dot(ToV(Info("U").vel) - ToV(Info("T").vel), kPole);
    // Equal propellant flow: both masses fall alike; the mean over the burn.
    const double flow = 200000 / 4000.0;
    const double mass = Info("U").emptyMass + Info("U").propellantMass + flow * t / 2;
    const double expected = 0.25 * 89876.0 / 101400 * 200000 / mass * t;
    EXPECT_NEAR(gained, expected, 0.01 * expected);
}

}  // namespace

namespace {

// A geostationary orbit over 30 days against the test's own integration of
// the same forces: the Earth's point-mass pull and flattening about its pole
// of the date, and the Sun's and the Moon's pull relative to the Earth, at
// their places of the date (the host's table, the bodies' input here, read
// at every stage of the test's fourth-order steps). The host's own error
// with the Earth's point-mass pull alone (velocity Verlet's, second order:
// 1.4 km at a 10 s step, 51 km at 60 s) is taken off, against the same
// reference of that pull alone, leaving the error of the other forces: it
// is second order too: 12 m at 10 s, 436 m at 60 s (held from the step's
// start, the other bodies' pull left some 4 km at 10 s). The host's
// integrator is held to velocity Verlet, whose order this measures (its
// long-step flight is measured by LongStepTest).
class GeostationaryTest : public WorldForcesTest {
protected:
    struct Reference {
        sim::BodyTable bodies;
        int earth = sim::FindBody("Earth"), moon = sim::FindBody("Moon"), sun = sim::FindBody("Sun");
        double mjd0 = 51544.5;
        bool everyForce = true;

        VECTOR3 Acceleration(double t, const VECTOR3& r) {
            const double d = sim::Length(r);
            VECTOR3 a = r * (-kEarthGM / (d * d * d));
            if (!everyForce) return a;
            bodies.Update(mjd0 + t / kSecondsPerDay);
            const double gmSun = kG * 1.9889194444e30;
            const VECTOR3 pole = bodies[earth].pole;
            const double z = sim::Dot(r, pole);
            const double k = -1.5 * kEarthJ2 * kEarthGM * kEarthRadius * kEarthRadius / std::pow(d, 5);
            a = a + (r * (1 - 5 * z * z / (d * d)) + pole * (2 * z)) * k;
            const struct {
                int body;
                double gm;
            } others[] = {{moon, kMoonGM}, {sun, gmSun}};
            for (const auto& o : others) {
                const VECTOR3 s = bodies[o.body].pos - bodies[earth].pos, toward = s - r;
                const double ls = sim::Length(s), lt = sim::Length(toward);
                a = a + (toward * (1 / (lt * lt * lt)) - s * (1 / (ls * ls * ls))) * o.gm;
            }
            return a;
        }
        VECTOR3 After(const State& start, double duration) {
            State s = start;
            const double h = 60;
            for (double t = 0; t < duration - h / 2; t += h)
                s = Rk4Step(s, t, h, [&](double time, const VECTOR3& r, const VECTOR3&) { return Acceleration(time, r); });
            return s.r;
        }
    };
    VECTOR3 HostAfter(bool everyForce, double dt, const State& start, double duration) {
        twoBodyOnly_ = !everyForce;
        verletOnly_ = true;
        Start(dt, Orbiter("Sat", start.r, start.v));
        while (S().SimTime() < duration - dt / 2) S().Step();
        return ToV(Info("Sat").pos);
    }
};

TEST_F(GeostationaryTest, ThirtyDaysFollowTheReferenceToSecondOrder) {
    const double a = std::cbrt(kEarthGM * std::pow(86164.0905 / (2 * kPi), 2));
    const State start{kEquinox * a, kEast * std::sqrt(kEarthGM / a)};
    const double duration = 30 * kSecondsPerDay;

    Reference ref;
    const VECTOR3 all = ref.After(start, duration);
    ref.everyForce = false;
    const VECTOR3 two = ref.After(start, duration);
    // The other forces move the orbit by far more than the error allowed.
    ASSERT_GT(sim::Length(all - two), 100e3);

    struct Run {
        double dt, within;  // s, m
        double off;
    } runs[] = {{10, 40, 0}, {60, 1000, 0}};
    for (Run& run : runs) {
        const VECTOR3 hostAll = HostAfter(true, run.dt, start, duration);
        const VECTOR3 hostTwo = HostAfter(false, run.dt, start, duration);
        run.off = sim::Length((hostAll - hostTwo) - (all - two));
        EXPECT_LT(run.off, run.within) << "step " << run.dt << " s";
    }
    // Six times the step, some 36 times the error (first order: six times).
    EXPECT_GT(runs[1].off / runs[0].off, 20);
}

}  // namespace

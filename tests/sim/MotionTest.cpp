// Motion in the host: gravity, thrust and propellant, torque, the ground, and
// the frame conversions that vessels use.
#include <cmath>
#include <cstdio>
#include <string>

#include "SimTestSupport.h"
#include "world/BodyStates.h"
#include "world/HostMath.h"

namespace {

const double kEmpty = 1000;      // kg
const double kTank = 500;        // kg
const double kLift = 20000;      // N
const double kIsp = 1000;        // m/s
const double kSideThrust = 100;  // N
const double kPmiY = 2;          // m²

// A test craft: a lift thruster through the centre, a pair that turns it
// about y, and a thruster that is not connected to any tank.
class Rocket : public VESSEL3 {
public:
    Rocket(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(kEmpty);
        SetPMI(_V(1, kPmiY, 1));
        SetTouchdownPoints(_V(0, -1, 1), _V(-1, -1, -1), _V(1, -1, -1));
        tank = CreatePropellantResource(kTank);
        CreateThruster(_V(0, 0, 0), _V(0, 1, 0), kLift, tank, kIsp);
        CreateThruster(_V(0, 0, 2), _V(1, 0, 0), kSideThrust, tank, 0);
        CreateThruster(_V(0, 0, -2), _V(-1, 0, 0), kSideThrust, tank, 0);
        CreateThruster(_V(0, 0, 0), _V(0, 1, 0), kLift, nullptr, kIsp);
    }
    PROPELLANT_HANDLE tank = nullptr;
};

class MotionTest : public SimTest {
protected:
    void SetUp() override { Register<Rocket>(S(), "Rocket"); }
    void Thruster(int index, double level) {
        sim::Error err;
        ASSERT_TRUE(S().SetThrusterLevel("R", index, level, err)) << err.message;
    }
    Rocket* R() { return static_cast<Rocket*>(Iface("R")); }
};

TEST_F(MotionTest, FallsFreelyUnderGravity) {
    S().SetGravity(9.81);
    Spawn("R", "Rocket", 0, 100, 0);
    Steps(10);  // 1 s
    sim::VesselInfo i = Info("R");
    EXPECT_NEAR(i.pos.y, 100 - 0.5 * 9.81, 1e-9);
    EXPECT_NEAR(i.vel.y, -9.81, 1e-9);
    EXPECT_FALSE(i.groundContact);
}

TEST_F(MotionTest, ThrustAcceleratesAndBurnsPropellantAtThrustOverIsp) {
    Spawn("R", "Rocket");
    Thruster(0, 1);
    double v = 0, mass = kEmpty + kTank;
    for (int k = 0; k < 10; ++k) {
        v += kLift / mass * 0.1;
        mass -= kLift / kIsp * 0.1;
        S().Step();
    }
    sim::VesselInfo i = Info("R");
    EXPECT_NEAR(i.propellantMass, kTank - kLift / kIsp * 1.0, 1e-9);
    EXPECT_NEAR(i.vel.y, v, 1e-9);
}

TEST_F(MotionTest, ThrustNeedsPropellant) {
    Spawn("R", "Rocket");
    Thruster(3, 1);  // not connected to a tank
    S().Step();
    EXPECT_EQ(Info("R").vel.y, 0);

    // A tank that cannot feed a whole frame gives the share it can.
    R()->SetPropellantMass(R()->tank, 1.0);
    Thruster(0, 1);  // wants 2 kg in 0.1 s
    S().Step();
    EXPECT_NEAR(Info("R").vel.y, kLift * 0.5 / (kEmpty + 1.0) * 0.1, 1e-12);
    EXPECT_EQ(Info("R").propellantMass, 0);

    double v = Info("R").vel.y;
    S().Step();
    EXPECT_EQ(Info("R").vel.y, v);  // empty tank: no thrust
}

TEST_F(MotionTest, TorqueTurnsWithInertiaPmiTimesMass) {
    Spawn("R", "Rocket");
    Thruster(1, 1);
    Thruster(2, 1);
    Steps(10);
    double alpha = 2 * kSideThrust * 2 / (kPmiY * (kEmpty + kTank));
    sim::VesselInfo i = Info("R");
    // Read in the simulator's sense (as VROT): minus the right-handed rate.
    EXPECT_NEAR(i.angVel.y, -alpha * 1.0, 1e-12);
    EXPECT_NEAR(i.angVel.x, 0, 1e-15);
    EXPECT_NEAR(i.vel.x, 0, 1e-12);  // a pure couple does not push

    // The turn is about the vessel's y axis: its y axis stays put, its z axis
    // turns by the angle accumulated frame by frame.
    MATRIX3 rot;
    R()->GetRotationMatrix(rot);
    double angle = alpha * 0.1 * 0.1 * 55;  // sum of k·alpha·dt·dt, k = 1..10
    EXPECT_NEAR(rot.m22, 1, 1e-12);
    EXPECT_NEAR(rot.m13, std::sin(angle), 1e-12);
    EXPECT_NEAR(rot.m33, std::cos(angle), 1e-12);
}

// A body with three different moments of inertia and no thrusters.
class Tumbler : public VESSEL3 {
public:
    Tumbler(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(kEmpty);
        SetPMI(_V(1, 2, 3));
    }
};

struct SpinMeasure {
    VECTOR3 momentum;  // global frame, kg·m²/s
    double energy;     // J
};

SpinMeasure MeasureSpin(VESSEL& v) {
    VECTOR3 w;
    v.GetAngularVel(w);
    const VECTOR3 pmi = _V(1, 2, 3);
    const VECTOR3 body = _V(pmi.x * kEmpty * w.x, pmi.y * kEmpty * w.y, pmi.z * kEmpty * w.z);
    MATRIX3 r;
    v.GetRotationMatrix(r);
    return {_V(r.m11 * body.x + r.m12 * body.y + r.m13 * body.z, r.m21 * body.x + r.m22 * body.y + r.m23 * body.z,
               r.m31 * body.x + r.m32 * body.y + r.m33 * body.z),
            0.5 * (body.x * w.x + body.y * w.y + body.z * w.z)};
}

// Without torque the angular momentum is fixed in space and the energy of
// the spin stays, whether the spin is slow or fast, about a principal axis or
// not (an off-axis spin tumbles: its body-frame rates change all the time).
TEST_F(MotionTest, AFreeSpinKeepsItsMomentumAndEnergy) {
    Register<Tumbler>(S(), "Tumbler");
    struct Case {
        const char* name;
        sim::Vec3 rate;  // rad/s
        int frames;
    };
    const Case cases[] = {
        {"slow, off-axis", {0.3, 0.2, -0.25}, 2000},
        {"near the middle axis", {0.01, 1.5, 0.01}, 2000},
        {"fast, off-axis", {300, 200, -250}, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spawn(c.name, "Tumbler");
        sim::Error err;
        ASSERT_TRUE(S().SetAngularVelocity(c.name, c.rate, err)) << err.message;
        VESSEL& v = *Iface(c.name);
        const SpinMeasure before = MeasureSpin(v);
        Steps(c.frames);
        const SpinMeasure after = MeasureSpin(v);
        const VECTOR3& l = before.momentum;
        const double size = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
        EXPECT_NEAR(after.momentum.x, before.momentum.x, 1e-9 * size);
        EXPECT_NEAR(after.momentum.y, before.momentum.y, 1e-9 * size);
        EXPECT_NEAR(after.momentum.z, before.momentum.z, 1e-9 * size);
        EXPECT_NEAR(after.energy, before.energy, 1e-6 * before.energy);
        VECTOR3 w1;
        v.GetAngularVel(w1);
        EXPECT_TRUE(std::isfinite(w1.x) && std::isfinite(w1.y) && std::isfinite(w1.z));
        ASSERT_TRUE(S().Delete(c.name, err)) << err.message;
    }
}

// A spin past what any craft can do is held at 1e4 rad/s per axis, so that a
// saved state never gives turn rates that a scenario may not hold.
TEST_F(MotionTest, TurnRatesAreHeldWithinTheLimit) {
    // A file may give faster turns than the host holds; a turn set from
    // outside may not (AssemblyTest).
    Register<Tumbler>(S(), "Tumbler");
    sim::Error err;
    ASSERT_TRUE(S().LoadScenarioText("BEGIN_SHIPS\nX:Tumbler\n  RPOS 0 100 0\n  VROT 2e4 0 0\nEND\n"
                                     "Z:Tumbler\n  RPOS 10 100 0\n  VROT 0 0 -3e4\nEND\nEND_SHIPS\n",
                                     "tumblers.scn", err))
        << err.message;
    S().Step();
    EXPECT_EQ(Info("X").angVel.x, 1e4);
    EXPECT_EQ(Info("Z").angVel.z, -1e4);
}

TEST_F(MotionTest, LandingFrameReportsDescentSpeedThenRests) {
    S().SetGravity(9.81);
    Spawn("R", "Rocket", 0, 50, 0);
    sim::Error err;
    ASSERT_TRUE(S().Move("R", {0, 1.45, 0}, err));
    S().SetGravity(0);
    ASSERT_TRUE(S().SetVelocity("R", {0, -5, 0}, err));

    S().Step();  // touchdown points 0.45 m up, 0.5 m travel: down in this frame
    VECTOR3 v;
    R()->GetHorizonAirspeedVector(v);
    EXPECT_TRUE(R()->GroundContact());
    EXPECT_EQ(v.y, -5);
    EXPECT_NEAR(Info("R").pos.y, 1.0, 1e-12);  // touchdown points on the ground

    S().SetGravity(9.81);
    for (int k = 0; k < 50; ++k) {
        S().Step();
        R()->GetHorizonAirspeedVector(v);
        ASSERT_TRUE(R()->GroundContact()) << "frame " << k;
        ASSERT_EQ(v.y, 0) << "frame " << k;
        ASSERT_NEAR(Info("R").pos.y, 1.0, 1e-12) << "frame " << k;
    }
    VESSELSTATUS st;
    R()->GetStatus(st);
    EXPECT_EQ(st.status, 1);
}

TEST_F(MotionTest, ThrustAboveWeightLiftsOff) {
    S().SetGravity(9.81);
    Spawn("R", "Rocket", 0, 0, 0);  // below ground: set down on it
    EXPECT_TRUE(Info("R").groundContact);
    EXPECT_NEAR(Info("R").pos.y, 1.0, 1e-12);

    Thruster(0, 0.5);  // 10 kN < 14.7 kN weight
    Steps(5);
    EXPECT_TRUE(Info("R").groundContact);
    EXPECT_NEAR(Info("R").pos.y, 1.0, 1e-12);

    Thruster(0, 1);  // 20 kN
    S().Step();
    EXPECT_FALSE(Info("R").groundContact);
    EXPECT_GT(Info("R").pos.y, 1.0);
}

// On a body a velocity set from outside leaves the ground when it points up
// from it, whatever the global axes say, and keeps the vessel down when it
// points into the ground. South of the Moon's equator "up" points down the
// global y axis.
TEST_F(MotionTest, AVelocityLeavesTheGroundOfABodyWhenItPointsUp) {
    sim::Error err;
    ASSERT_TRUE(S().LoadScenarioText("BEGIN_SHIPS\nR:Rocket\n  STATUS Landed Moon\n  POS 0 -30\nEND\nEND_SHIPS\n",
                                     "pad.scn", err))
        << err.message;
    S().Step();
    ASSERT_TRUE(Info("R").groundContact);
    const sim::Vec3 p = Info("R").pos;
    const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const sim::Vec3 up{p.x / r, p.y / r, p.z / r};
    ASSERT_LT(up.y, 0);
    auto altitude = [this] {
        sim::FlightData f;
        EXPECT_TRUE(S().Flight("R", f));
        return f.altitude;
    };
    const double standing = altitude();

    ASSERT_TRUE(S().SetVelocity("R", {-10 * up.x, -10 * up.y, -10 * up.z}, err)) << err.message;
    Steps(5);
    EXPECT_TRUE(Info("R").groundContact);
    EXPECT_NEAR(altitude(), standing, 1e-6);

    ASSERT_TRUE(S().SetVelocity("R", {10 * up.x, 10 * up.y, 10 * up.z}, err)) << err.message;
    S().Step();
    EXPECT_FALSE(Info("R").groundContact);
    EXPECT_GT(altitude(), standing + 0.1);
}

// A module asking for a vessel in a state the host could not save (not
// finite, or beyond the positions, speeds and turn rates it holds) gets none.
TEST_F(MotionTest, AVesselIsNotCreatedInAStateTheHostCannotHold) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        VECTOR3 rpos, rvel, vrot;
        double fuel;
        bool created;
    };
    const Case cases[] = {
        {"an ordinary state", _V(1, 2, 3), _V(0, 5, 0), _V(0, 0.1, 0), 0.5, true},
        {"at the limits", _V(0, 1e14, 0), _V(1e8, 0, 0), _V(1e4, -1e4, 0), 1, true},
        {"far beyond the solar system", _V(0, 0, 7e276), _V(0, 0, 0), _V(0, 0, 0), 0, false},
        {"faster than light", _V(0, 0, 0), _V(0, 3e8, 0), _V(0, 0, 0), 0, false},
        {"spinning past the limit", _V(0, 0, 0), _V(0, 0, 0), _V(0, 0, 2e4), 0, false},
        {"a position that is not a number", _V(nan, 0, 0), _V(0, 0, 0), _V(0, 0, 0), 0, false},
        {"fuel that is not a number", _V(0, 0, 0), _V(0, 0, 0), _V(0, 0, 0), nan, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VESSELSTATUS st = {};
        st.rpos = c.rpos;
        st.rvel = c.rvel;
        st.vrot = c.vrot;
        st.fuel = c.fuel;
        const std::string name = "V" + std::to_string(n++);
        EXPECT_EQ(c.created, oapiCreateVessel(name.c_str(), "Plain", st) != nullptr);
        EXPECT_EQ(c.created, oapiGetVesselByName(name.c_str()) != nullptr);
    }
}

TEST_F(MotionTest, FrameConversionsAgree) {
    VESSELSTATUS st = {};
    st.rpos = _V(1, 2, 3);
    st.arot = _V(0.3, -0.5, 1.2);
    st.vrot = _V(0.01, 0.02, 0.03);
    OBJHANDLE h = oapiCreateVessel("V", "Plain", st);
    ASSERT_NE(h, nullptr);
    VESSEL* v = oapiGetVesselInterface(h);

    VESSELSTATUS back;
    v->GetStatus(back);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(back.arot.data[k], st.arot.data[k], 1e-12);
        EXPECT_EQ(back.rpos.data[k], st.rpos.data[k]);
        EXPECT_EQ(back.vrot.data[k], st.vrot.data[k]);
    }

    MATRIX3 r;
    v->GetRotationMatrix(r);
    const VECTOR3 local = _V(0.7, -1.1, 2.5);
    VECTOR3 rel, rot, again, pos;
    v->Local2Rel(local, rel);
    v->GlobalRot(local, rot);
    v->Global2Local(rel, again);
    oapiGetGlobalPos(h, &pos);
    for (int k = 0; k < 3; ++k) {
        double rk = r.data[3 * k] * local.x + r.data[3 * k + 1] * local.y + r.data[3 * k + 2] * local.z;
        EXPECT_NEAR(rot.data[k], rk, 1e-12);  // R maps local to global
        EXPECT_NEAR(rel.data[k], rk + st.rpos.data[k], 1e-12);
        EXPECT_NEAR(again.data[k], local.data[k], 1e-12);
        EXPECT_EQ(pos.data[k], st.rpos.data[k]);
    }

    // The runner's offset is the same conversion seen from the other side.
    Spawn("W", "Plain", rel.x, rel.y, rel.z);
    sim::Vec3 off;
    ASSERT_TRUE(S().Offset("W", "V", off));
    EXPECT_NEAR(off.x, local.x, 1e-12);
    EXPECT_NEAR(off.y, local.y, 1e-12);
    EXPECT_NEAR(off.z, local.z, 1e-12);

    MATRIX3 turned = _M(0, -1, 0, 1, 0, 0, 0, 0, 1);
    v->SetRotationMatrix(turned);
    v->GetRotationMatrix(r);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r.data[k], turned.data[k]);
}

}  // namespace

namespace {

using sim::operator+;
using sim::operator-;
using sim::operator*;

// The lunar example's coast (examples/lunar-transfer) from the craft's state
// at the end of its burn, flown by a plain vessel at several steps and by
// the test's own fourth-order integration of the same bodies in the Earth's
// frame (the Earth's pull and flattening, the Moon's and the Sun's pull; the
// bodies' places from the host's table, the input here). The example's
// steps and smaller ones all pass the Moon where the reference does; the
// change of reference body on the way keeps the craft's place and its
// velocity in the Sun's frame, and happens once.
const double kBurnEndMjd = 60310.50162152778;
const double kSecondsPerDay = 86400;
const VECTOR3 kBurnEndPos = {{4355101.92761745, 283825.5759156626, 5080726.7958016135}};
const VECTOR3 kBurnEndVel = {{-7808.547660350234, 853.9983480930603, 7436.3250419062215}};
const double kNearEarth = 3600;     // s of the coast at the finer step
const double kCoast = 4.98 * 86400;  // s, past the pass
const double kMoonRadius = 1.738e6;  // m

const double kG = 6.67259e-11;
const double kEarthGM = kG * 5.973698968e24, kMoonGM = kG * 7.347673176382784e22, kSunGM = kG * 1.9889194444e30;
const double kEarthJ2 = 1.0826e-3, kEarthRadius = 6.37101e6;

VECTOR3 V(const sim::Vec3& v) { return _V(v.x, v.y, v.z); }

struct Pass {
    double closest = 1e300;  // from the Moon's centre, m
    double at = 0;           // s of the coast
};

Pass ReferencePass() {
    sim::BodyTable bodies;
    const int earth = sim::FindBody("Earth"), moon = sim::FindBody("Moon"), sun = sim::FindBody("Sun");
    auto acceleration = [&](double t, const VECTOR3& r) {
        bodies.Update(kBurnEndMjd + t / kSecondsPerDay);
        const VECTOR3 pole = bodies[earth].pole;
        const double d = sim::Length(r), z = sim::Dot(r, pole);
        const double k = -1.5 * kEarthJ2 * kEarthGM * kEarthRadius * kEarthRadius / std::pow(d, 5);
        VECTOR3 a = r * (-kEarthGM / (d * d * d)) + (r * (1 - 5 * z * z / (d * d)) + pole * (2 * z)) * k;
        const struct {
            int body;
            double gm;
        } others[] = {{moon, kMoonGM}, {sun, kSunGM}};
        for (const auto& o : others) {
            const VECTOR3 s = bodies[o.body].pos - bodies[earth].pos, toward = s - r;
            const double ls = sim::Length(s), lt = sim::Length(toward);
            a = a + (toward * (1 / (lt * lt * lt)) - s * (1 / (ls * ls * ls))) * o.gm;
        }
        return a;
    };
    VECTOR3 r = kBurnEndPos, v = kBurnEndVel;
    Pass pass;
    for (double t = 0; t < kCoast;) {
        const double h = t < kNearEarth ? 2.0 : 20.0;
        // Fourth-order Runge-Kutta on position and velocity.
        const VECTOR3 a1 = acceleration(t, r);
        const VECTOR3 r2 = r + v * (h / 2), v2 = v + a1 * (h / 2);
        const VECTOR3 a2 = acceleration(t + h / 2, r2);
        const VECTOR3 r3 = r + v2 * (h / 2), v3 = v + a2 * (h / 2);
        const VECTOR3 a3 = acceleration(t + h / 2, r3);
        const VECTOR3 r4 = r + v3 * h, v4 = v + a3 * h;
        const VECTOR3 a4 = acceleration(t + h, r4);
        r = r + (v + v2 * 2 + v3 * 2 + v4) * (h / 6);
        v = v + (a1 + a2 * 2 + a3 * 2 + a4) * (h / 6);
        t += h;
        bodies.Update(kBurnEndMjd + t / kSecondsPerDay);
        const double fromMoon = sim::Length(r - (bodies[moon].pos - bodies[earth].pos));
        if (fromMoon < pass.closest) pass = {fromMoon, t};
    }
    return pass;
}

class LunarPassTest : public SimTest {};

TEST_F(LunarPassTest, EveryCoastingStepPassesTheMoonWhereTheReferenceDoes) {
    const Pass reference = ReferencePass();
    // The pass the example's comments give, above the surface.
    EXPECT_NEAR(reference.closest - kMoonRadius, 4250e3, 100e3);

    struct Steps {
        double nearEarth, beyond;  // s
    } const cases[] = {{1, 10}, {0.5, 5}, {0.25, 2.5}};
    for (const Steps& c : cases) {
        SCOPED_TRACE("steps " + std::to_string(c.nearEarth) + " s and " + std::to_string(c.beyond) + " s");
        char ship[400];
        std::snprintf(ship, sizeof ship,
                      "KV1\n  STATUS Orbiting Earth\n  RPOS %.17g %.17g %.17g\n  RVEL %.17g %.17g %.17g\nEND\n",
                      kBurnEndPos.x, kBurnEndPos.y, kBurnEndPos.z, kBurnEndVel.x, kBurnEndVel.y, kBurnEndVel.z);
        char date[80];
        std::snprintf(date, sizeof date, "%.17g", kBurnEndMjd);
        sim_ = std::make_unique<sim::Simulation>(sim::Options());
        sim::Error err;
        ASSERT_TRUE(S().LoadScenarioText(std::string("BEGIN_ENVIRONMENT\n  Date MJD ") + date +
                                             "\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ship + "END_SHIPS\n",
                                         "pass.scn", err))
            << err.message;
        sim::BodyTable bodies;
        // The craft in the Sun's frame at the current date.
        auto inertial = [&](const sim::VesselInfo& info, VECTOR3& pos, VECTOR3& vel) {
            bodies.Update(S().Mjd());
            const int b = sim::FindBody(info.body.c_str());
            pos = bodies[b].pos + V(info.pos);
            vel = bodies[b].vel + V(info.vel);
        };
        Pass pass;
        int changes = 0;
        sim::VesselInfo before = Info("KV1");
        VECTOR3 lastPos, lastVel, lastKick = _V(0, 0, 0);
        inertial(before, lastPos, lastVel);
        while (S().SimTime() < kCoast) {
            S().SetDt(S().SimTime() < kNearEarth - 1e-9 ? c.nearEarth : c.beyond);
            S().Step();
            const sim::VesselInfo now = Info("KV1");
            VECTOR3 pos, vel;
            inertial(now, pos, vel);
            const VECTOR3 kick = vel - lastVel;
            if (now.body != before.body) {
                if (++changes > 1) break;  // flipping back and forth: failed below
                EXPECT_EQ(before.body, "Earth");
                EXPECT_EQ(now.body, "Moon");
                // Across the change, the step's kick in the Sun's frame is
                // the one of the step before (within the growth of the
                // Moon's pull over a step): a velocity carried with a wrong
                // sign would jump by twice the Moon's speed about the Earth.
                EXPECT_LT(sim::Length(kick - lastKick), 1e-3 * S().Dt());
                EXPECT_LT(sim::Length(pos - (lastPos + (lastVel + kick * 0.5) * S().Dt())), 1.0);
            }
            if (now.body == "Moon" && sim::Length(V(now.pos)) < pass.closest) pass = {sim::Length(V(now.pos)), S().SimTime()};
            before = now;
            lastPos = pos;
            lastVel = vel;
            lastKick = kick;
        }
        EXPECT_EQ(changes, 1);
        EXPECT_NEAR(pass.closest, reference.closest, 5e3);
        EXPECT_NEAR(pass.at, reference.at, 600);
    }
}

}  // namespace

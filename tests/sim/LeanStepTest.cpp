// The lean step of a coasting vessel (Motion.cpp) is a shortcut for the
// common case: it must fly exactly as the general step does. Each case is
// flown twice from the same start at the default step, once as the host
// does and once held to the general step (velocity Verlet as the world's
// integrator, which the lean step leaves alone), and both must end in the
// same state: in orbit, in the air with drag and a turn, crossing into the
// Moon's sphere of influence, and coming down on the Moon.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvan/Simulation.h"
#include "Orbitersdk.h"
#include "world/Bodies.h"
#include "world/BodyStates.h"
#include "world/forces/Atmosphere.h"

namespace {

const double kStartMjd = 51544.5;
const double kEarthGM = 3.986004418e14;  // m³/s², near enough for a start
const double kEarthRadius = 6.37101e6;   // m
const double kMoonRadius = 1.738e6;      // m

// A craft the air acts on (drag and rotational drag figures).
class AirCraft : public VESSEL3 {
public:
    AirCraft(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(18000);
        SetSize(3);
        SetCW(0.9, 0.9, 2.0, 1.4);
        SetCrossSections(_V(5.56, 7.71, 4.81));
        SetRotDrag(_V(0.1, 0.13, 0.04));
        SetPMI(_V(3.41, 4.3, 1.56));
    }
};
VESSEL* MakeCraft(OBJHANDLE h, int fm) { return new AirCraft(h, fm); }
void DeleteCraft(VESSEL* v) { delete v; }

// Craft of one mass whose drag figures come with the class, at the first
// frame's callbacks (in flight), or never.
enum class DragFrom { Class, FirstFrame, Never };
template <DragFrom From>
class DragCraft : public VESSEL3 {
public:
    DragCraft(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(18000);
        SetSize(3);
        if (From == DragFrom::Class) Declare();
    }
    void clbkPostStep(double, double, double) override {
        if (From == DragFrom::FirstFrame && !declared_) Declare();
    }

private:
    void Declare() {
        SetCW(0.9, 0.9, 2.0, 1.4);
        SetCrossSections(_V(5.56, 7.71, 4.81));
        declared_ = true;
    }
    bool declared_ = false;
};
template <DragFrom From>
VESSEL* MakeDragCraft(OBJHANDLE h, int fm) {
    return new DragCraft<From>(h, fm);
}

struct Case {
    const char* name;
    const char* className;  // "Plain" or "AirCraft"
    const char* body;
    VECTOR3 pos, vel, rot;  // from the body's centre, global axes; turn rate (vessel axes, rad/s)
};

struct End {
    sim::VesselInfo info;
    std::vector<std::string> events;
};

End Fly(const Case& c, bool general, int frames) {
    sim::Options o;
    o.dt = 0.02;
    o.verletOnly = general;
    sim::Simulation s(o);
    s.RegisterClass("AirCraft", MakeCraft, DeleteCraft);
    s.RegisterClass("ClassDrag", MakeDragCraft<DragFrom::Class>, DeleteCraft);
    s.RegisterClass("LateDrag", MakeDragCraft<DragFrom::FirstFrame>, DeleteCraft);
    s.RegisterClass("NoDrag", MakeDragCraft<DragFrom::Never>, DeleteCraft);
    char text[800];
    std::snprintf(text, sizeof text,
                  "BEGIN_ENVIRONMENT\n  Date MJD %.17g\nEND_ENVIRONMENT\nBEGIN_SHIPS\nV:%s\n  STATUS Orbiting %s\n"
                  "  RPOS %.17g %.17g %.17g\n  RVEL %.17g %.17g %.17g\n  AROT 10 20 30\n  VROT %.17g %.17g %.17g\n"
                  "END\nEND_SHIPS\n",
                  kStartMjd, c.className, c.body, c.pos.x, c.pos.y, c.pos.z, c.vel.x, c.vel.y, c.vel.z, c.rot.x,
                  c.rot.y, c.rot.z);
    sim::Error err;
    End end;
    EXPECT_TRUE(s.LoadScenarioText(text, "lean.scn", err)) << err.message;
    s.SetEventSink([&end](const sim::Event& e) {
        if (e.kind == "body" || e.kind == "touchdown") end.events.push_back(e.kind + " " + e.text);
    });
    for (int i = 0; i < frames; ++i) s.Step();
    EXPECT_TRUE(s.Info("V", end.info));
    return end;
}

VECTOR3 Scaled(const VECTOR3& v, double k) { return _V(v.x * k, v.y * k, v.z * k); }

std::vector<Case> Cases() {
    const double r = kEarthRadius + 400e3, speed = std::sqrt(kEarthGM / r);
    std::vector<Case> cases = {
        {"plain vessel in low orbit", "Plain", "Earth", _V(r, 0, 0), _V(0, speed * 0.6, speed * 0.8), _V(0, 0, 0)},
        {"craft in the air, turning", "AirCraft", "Earth", _V(0, 0, kEarthRadius + 150e3),
         _V(7800, 300, 0), _V(0.2, -0.1, 0.05)},
        {"plain vessel coming down on the Moon", "Plain", "Moon", _V(0, kMoonRadius + 30, 0), _V(2, -10, 0),
         _V(0, 0, 0)},
    };
    // Just outside the Moon's sphere of influence on the Earth's side,
    // moving into it at 20 m/s.
    sim::BodyTable bodies;
    bodies.Update(kStartMjd);
    const int earth = sim::FindBody("Earth"), moon = sim::FindBody("Moon");
    const VECTOR3 toMoon = {{bodies[moon].pos.x - bodies[earth].pos.x, bodies[moon].pos.y - bodies[earth].pos.y,
                             bodies[moon].pos.z - bodies[earth].pos.z}};
    const double d = std::sqrt(toMoon.x * toMoon.x + toMoon.y * toMoon.y + toMoon.z * toMoon.z);
    const VECTOR3 u = Scaled(toMoon, 1 / d);
    const VECTOR3 moonVel = {{bodies[moon].vel.x - bodies[earth].vel.x, bodies[moon].vel.y - bodies[earth].vel.y,
                              bodies[moon].vel.z - bodies[earth].vel.z}};
    const VECTOR3 at = Scaled(u, d - bodies[moon].soi - 200);
    const VECTOR3 in = _V(moonVel.x + 20 * u.x, moonVel.y + 20 * u.y, moonVel.z + 20 * u.z);
    cases.push_back({"plain vessel into the Moon's sphere", "Plain", "Earth", at, in, _V(0, 0, 0)});
    return cases;
}

TEST(LeanStepTest, FliesAsTheGeneralStepDoes) {
    const int frames = 1500;  // 30 s
    for (const Case& c : Cases()) {
        const End lean = Fly(c, false, frames), general = Fly(c, true, frames);
        const sim::Vec3 &a = lean.info.pos, &b = general.info.pos;
        const sim::Vec3 &va = lean.info.vel, &vb = general.info.vel;
        EXPECT_EQ(lean.info.body, general.info.body) << c.name;
        EXPECT_NEAR(a.x, b.x, 1e-6) << c.name;
        EXPECT_NEAR(a.y, b.y, 1e-6) << c.name;
        EXPECT_NEAR(a.z, b.z, 1e-6) << c.name;
        EXPECT_NEAR(va.x, vb.x, 1e-8) << c.name;
        EXPECT_NEAR(va.y, vb.y, 1e-8) << c.name;
        EXPECT_NEAR(va.z, vb.z, 1e-8) << c.name;
        EXPECT_NEAR(lean.info.angVel.x, general.info.angVel.x, 1e-12) << c.name;
        EXPECT_NEAR(lean.info.angVel.y, general.info.angVel.y, 1e-12) << c.name;
        EXPECT_NEAR(lean.info.angVel.z, general.info.angVel.z, 1e-12) << c.name;
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(lean.info.rotation[k], general.info.rotation[k], 1e-12) << c.name;
        EXPECT_EQ(lean.info.groundContact, general.info.groundContact) << c.name;
        EXPECT_EQ(lean.events, general.events) << c.name;
    }
}

// The cases do what they are named for.
TEST(LeanStepTest, TheCasesReachWhatTheyTest) {
    const std::vector<Case> cases = Cases();
    EXPECT_TRUE(Fly(cases[2], false, 1500).info.groundContact);
    const End into = Fly(cases[3], false, 1500);
    EXPECT_EQ(into.info.body, "Moon");
    ASSERT_EQ(into.events.size(), 1u);
    EXPECT_EQ(into.events[0], "body Earth to Moon");
}

// Drag figures a craft declares in flight act from the next frame on: the
// late craft ends where the one that had them from its class does, less a
// frame's drag (some 2e-5 m over 30 s at 150 km), and centimetres from the
// one that never has them.
TEST(LeanStepTest, DragDeclaredInFlightActsFromTheNextFrame) {
    const double r = kEarthRadius + 150e3, speed = std::sqrt(kEarthGM / r);
    const int frames = 1500;  // 30 s
    auto end = [&](const char* className) {
        const Case c{className, className, "Earth", _V(r, 0, 0), _V(0, speed * 0.6, speed * 0.8), _V(0, 0, 0)};
        return Fly(c, false, frames).info.pos;
    };
    const sim::Vec3 late = end("LateDrag"), early = end("ClassDrag"), never = end("NoDrag");
    auto apart = [](const sim::Vec3& a, const sim::Vec3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    EXPECT_LT(apart(late, early), 1e-4);
    EXPECT_GT(apart(late, never), 5e-3);
}

// Whether there is air at a height, told without working the air out, and
// the density alone: the same answers as the whole air's state there,
// across each body's air and beyond.
TEST(LeanStepTest, AirThereAgreesWithTheDensity) {
    for (const char* body : {"Earth", "Mars", "Venus", "Titan"}) {
        const sim::Atmosphere* air = sim::BodyAtmosphere(body);
        ASSERT_NE(air, nullptr) << body;
        const double top = sim::AtmosphereTop(*air);
        for (double share = -0.1; share <= 1.2; share += 0.0125) {
            const double h = top * share;
            EXPECT_EQ(sim::AirThere(*air, h), sim::AirAt(*air, 9.81, h).density > 0) << body << " at " << h << " m";
            EXPECT_EQ(sim::AirDensityAt(*air, 9.81, h), sim::AirAt(*air, 9.81, h).density) << body << " at " << h << " m";
        }
        EXPECT_EQ(sim::AirThere(*air, top), sim::AirAt(*air, 9.81, top).density > 0) << body << " at its top";
        EXPECT_FALSE(sim::AirThere(*air, std::nan(""))) << body;
    }
}

}  // namespace

// Docked and attached assemblies in the simulator's own kind of files: they
// stay together through load, run, save and load again, move as one body
// with the mass and thrust of all members, and their saved forms load again.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SimTestSupport.h"

namespace {

// A craft of our own: 1,000 kg empty, 100 kg of propellant, 10 m in size,
// a main engine of 2,000 N along +z at its centre and touchdown points 2 m
// below it.
class Pusher : public VESSEL3 {
public:
    Pusher(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetSize(10);
        SetEmptyMass(kEmptyMass);
        SetPMI(_V(4, 4, 2));
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
        PROPELLANT_HANDLE tank = CreatePropellantResource(kPropellant);
        THRUSTER_HANDLE main = CreateThruster(_V(0, 0, 0), _V(0, 0, 1), kThrust, tank, kIsp);
        CreateThrusterGroup(&main, 1, THGROUP_MAIN);
    }
    static constexpr double kEmptyMass = 1000;   // kg
    static constexpr double kPropellant = 100;   // kg
    static constexpr double kThrust = 2000;      // N
    static constexpr double kIsp = 30000;        // m/s
};

double Distance(sim::Simulation& s, const std::string& a, const std::string& b) {
    sim::Vec3 o;
    EXPECT_TRUE(s.Offset(a, b, o)) << a << " " << b;
    return std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
}

std::string Value(sim::Simulation& s, const std::string& vessel, const std::string& keyword) {
    std::vector<std::pair<std::string, std::string>> lines;
    EXPECT_TRUE(s.SavedLines(vessel, lines)) << vessel;
    for (const auto& l : lines)
        if (l.first == keyword) return l.second;
    return "(none)";
}

// In the simulator's style: a station on elements at an epoch other than
// the file's date with a ferry docked by RPOS, a module docked without any
// position, a stack attached on a pad (a booster landed at a base with its
// place, a payload attached to it without a place, a fairing attached to
// the payload with a place of its own) and a landed base vessel with a rover
// docked to it.
const char* const kWorld =
    "BEGIN_DESC\n"
    "  A station, a pad and a base.\n"
    "END_DESC\n"
    "\n"
    "BEGIN_ENVIRONMENT\n"
    "  System Sol\n"
    "  Date MJD 60310.5\n"
    "END_ENVIRONMENT\n"
    "\n"
    "BEGIN_FOCUS\n"
    "  Ship Ferry\n"
    "END_FOCUS\n"
    "\n"
    "BEGIN_SHIPS\n"
    "Station:Outpost\n"
    "  STATUS Orbiting Earth\n"
    "  ELEMENTS 6778000 0.0004 51.6 120 30 200 60300.25\n"
    "  AROT 10 20 30\n"
    "  DOCKINFO 0:0,Ferry 1:0,Module\n"
    "  XPDR 302\n"
    "END\n"
    "Ferry:Pusher\n"
    "  STATUS Orbiting Earth\n"
    "  RPOS 6778000 0 40\n"
    "  RVEL 0 0 7668.6\n"
    "  AROT 0 0 0\n"
    "  DOCKINFO 0:0,Station\n"
    "END\n"
    "Module:Lab\n"
    "  STATUS Orbiting Earth\n"
    "  DOCKINFO 0:1,Station\n"
    "END\n"
    "Booster:Pusher\n"
    "  STATUS Landed Earth\n"
    "  BASE Cape:39\n"
    "  POS -80.6040 28.6082\n"
    "  HEADING 90\n"
    "END\n"
    "Payload:Cargo\n"
    "  STATUS Landed Earth\n"
    "  BASE Cape:39\n"
    "  HEADING 90\n"
    "  ATTACHED 0:0,Booster\n"
    "END\n"
    "Fairing:Shell\n"
    "  STATUS Landed Earth\n"
    "  POS -80.6040 28.6082\n"
    "  HEADING 90\n"
    "  ALT 30\n"
    "  ATTACHED 0:1,Payload\n"
    "END\n"
    "Base:Habitat\n"
    "  STATUS Landed Moon\n"
    "  POS 23.47 0.67\n"
    "  HEADING 0\n"
    "  ALT 4\n"
    "  DOCKINFO 0:0,Rover\n"
    "END\n"
    "Rover:Pusher\n"
    "  STATUS Landed Moon\n"
    "  POS 23.4702 0.67\n"
    "  HEADING 0\n"
    "  DOCKINFO 0:0,Base\n"
    "END\n"
    "END_SHIPS\n";

struct Partners {
    const char* member;
    const char* partner;
    double within;  // m
};

// Plain classes are 1 m in size; Pusher is 10 m.
const Partners kPartners[] = {
    {"Ferry", "Station", 11.0},    // nominal: the file's poses are of two dates
    {"Module", "Station", 2.0},    // nominal: no place in the file
    {"Payload", "Booster", 11.0},  // nominal: a base's place is not known
    {"Fairing", "Booster", 28.5},  // the file's own offset: 30 m up, the booster's centre 2 m
    {"Rover", "Base", 50.0},       // the file's own offset (about 6 m)
};

void ExpectTogether(sim::Simulation& s, const std::string& when) {
    for (const Partners& p : kPartners) {
        const double d = Distance(s, p.member, p.partner);
        EXPECT_GT(d, 0.5) << p.member << " on " << p.partner << " " << when;
        EXPECT_LE(d, p.within + 1e-6) << p.member << " on " << p.partner << " " << when;
    }
}

class AssemblyTest : public SimTest {
protected:
    void SetUp() override { Register<Pusher>(S(), "Pusher"); }
    void Load(sim::Simulation& s, const std::string& text) {
        sim::Error err;
        ASSERT_TRUE(s.LoadScenarioText(text, "world.scn", err)) << err.message;
    }
};

TEST_F(AssemblyTest, PartnersStayTogetherThroughLoadRunSaveAndLoad) {
    Load(S(), kWorld);
    ExpectTogether(S(), "after load");
    // Kept from the file: the rover beside the base, 0.0002° of longitude
    // east, its centre 2 m above the ground (its touchdown points), the
    // base's 4 m (its ALT).
    const double east = 1.738e6 * 0.0002 * RAD * std::cos(0.67 * RAD);
    EXPECT_NEAR(Distance(S(), "Rover", "Base"), std::hypot(east, 2.0), 0.01);
    S().SetDt(1);
    Steps(600);
    ExpectTogether(S(), "after a run");
    // The members of the landed assemblies stand with their leaders: landed,
    // no orbit through the ground; an orbiting member keeps its orbit.
    for (const char* member : {"Payload", "Fairing", "Rover", "Ferry"}) {
        const bool landed = std::string(member) != "Ferry";
        sim::VesselInfo info;
        sim::FlightData flight;
        ASSERT_TRUE(S().Info(member, info) && S().Flight(member, flight)) << member;
        EXPECT_FALSE(info.groundContact) << member;
        EXPECT_EQ(info.landedInAssembly, landed) << member;
        EXPECT_EQ(flight.hasOrbit, !landed) << member;
    }
    const std::string saved = S().SaveScenarioText();

    sim::Simulation again{sim::Options()};
    Register<Pusher>(again, "Pusher");
    Load(again, saved);
    ExpectTogether(again, "after reloading");
    // Members of the landed assemblies are saved landed, where they are.
    for (const char* member : {"Payload", "Fairing", "Rover"}) {
        EXPECT_EQ(Value(again, member, "STATUS").compare(0, 7, "Landed "), 0) << member << "\n" << saved;
        EXPECT_NE(Value(again, member, "POS"), "(none)") << member;
    }
    for (const Partners& p : kPartners) {
        sim::Vec3 before, after;
        ASSERT_TRUE(S().Offset(p.member, p.partner, before));
        ASSERT_TRUE(again.Offset(p.member, p.partner, after));
        EXPECT_NEAR(after.x, before.x, 1e-3) << p.member;
        EXPECT_NEAR(after.y, before.y, 1e-3) << p.member;
        EXPECT_NEAR(after.z, before.z, 1e-3) << p.member;
    }
    EXPECT_EQ(again.SaveScenarioText(), saved);
}

// Given by elements of one epoch a day before the file's date, the ferry
// 30 m above the station: the orbits drift some 4 km apart in that day, but
// the partners sit as they were at the epoch.
TEST_F(AssemblyTest, PartnersOnElementsOfOneEpochSitAsAtTheEpoch) {
    Load(S(), "BEGIN_ENVIRONMENT\n  Date MJD 60311.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
              "Station:Outpost\n  STATUS Orbiting Earth\n  ELEMENTS 6778000 0 0 0 0 40 60310.5\n"
              "  DOCKINFO 0:0,Ferry\nEND\n"
              "Ferry:Pusher\n  STATUS Orbiting Earth\n  ELEMENTS 6778030 0 0 0 0 40 60310.5\n"
              "  DOCKINFO 0:0,Station\nEND\nEND_SHIPS\n");
    EXPECT_NEAR(Distance(S(), "Ferry", "Station"), 30, 1e-6);
}

TEST_F(AssemblyTest, AssemblyMovesAsOneBodyWithAllItsMass) {
    // Three craft in a row along their axes, docked; only the last one pushes.
    Load(S(), "BEGIN_SHIPS\nA:Pusher\n  RPOS 0 100 0\n  DOCKINFO 0:0,B\nEND\n"
              "B:Pusher\n  RPOS 0 100 20\n  DOCKINFO 0:0,A 1:0,C\nEND\n"
              "C:Pusher\n  RPOS 0 100 40\n  DOCKINFO 0:1,B\nEND\nEND_SHIPS\n");
    sim::Error err;
    ASSERT_TRUE(S().SetGroupLevel("C", "main", 1, err)) << err.message;
    S().SetDt(0.01);
    Steps(100);  // 1 s
    // The rocket equation for the whole assembly: Δv = Isp ln(m0 / m1).
    const double rate = Pusher::kThrust / Pusher::kIsp;  // kg/s
    const double m0 = 3 * (Pusher::kEmptyMass + Pusher::kPropellant);
    const double dv = Pusher::kIsp * std::log(m0 / (m0 - rate * 1.0));
    EXPECT_NEAR(Info("A").vel.z, dv, 1e-6 * dv);
    EXPECT_NEAR(Info("C").vel.z, dv, 1e-6 * dv);
    EXPECT_NEAR(Info("C").propellantMass, Pusher::kPropellant - rate, 1e-9);
    EXPECT_EQ(Info("A").propellantMass, Pusher::kPropellant);
    EXPECT_EQ(Info("A").angVel.y, 0.0);
    EXPECT_NEAR(Distance(S(), "C", "A"), 40, 1e-9);
}

TEST_F(AssemblyTest, AMemberPushingOffTheLineTurnsTheAssembly) {
    Load(S(), "BEGIN_SHIPS\nA:Pusher\n  RPOS 0 100 0\n  DOCKINFO 0:0,B\nEND\n"
              "B:Pusher\n  RPOS 20 100 0\n  DOCKINFO 0:0,A\nEND\nEND_SHIPS\n");
    sim::Error err;
    ASSERT_TRUE(S().SetGroupLevel("B", "main", 1, err)) << err.message;
    S().SetDt(0.001);
    Steps(10);  // 0.01 s: the mass and the turn barely change
    // Torque r × F about A's centre over the moment of inertia about y: both
    // craft's own (PMI 4 m² each) and B's mass 20 m off the axis.
    const double mass = Pusher::kEmptyMass + Pusher::kPropellant;
    const double inertia = 2 * 4 * mass + mass * 20 * 20;
    // rad/s, r × F by its formula, read in the simulator's sense (as VROT):
    // minus that.
    const double rate = 20 * Pusher::kThrust / inertia * 0.01;
    EXPECT_NEAR(Info("A").angVel.y, rate, 1e-3 * std::fabs(rate));
    EXPECT_NEAR(Distance(S(), "B", "A"), 20, 1e-9);
}

// Landed places as the file gives them come back as given when nothing ran,
// and a saved file comes back unchanged.
const char* const kLanded =
    "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60000.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
    "A:Pusher\n  STATUS Landed Earth\n  POS -80.6040 28.6082\n  HEADING 0\n  PRPLEVEL 0:1\nEND\n"
    "B:Pusher\n  STATUS Landed Moon\n  POS 280 -12.123456789012\n  HEADING 0.0\n  ALT 2\n  PRPLEVEL 0:1\nEND\n"
    "C:Lab\n  STATUS Landed Mars\n  POS 137.4 -4.6\n  HEADING 359.9999999999\n  ALT 1.5\nEND\n"
    "D:Lab\n  STATUS Landed Earth\n  POS 0 90\nEND\n"
    "E:Lab\n  STATUS Landed Earth\n  POS 10 -45\n  HEADING 720\nEND\n"
    "END_SHIPS\n";

TEST_F(AssemblyTest, LandedVesselsSaveTheirLinesAsRead) {
    Load(S(), kLanded);
    EXPECT_EQ(S().SaveScenarioText(), kLanded);
    // After a run that moves nothing, the same lines.
    Steps(20);
    const std::string saved = S().SaveScenarioText();
    EXPECT_EQ(saved.substr(saved.find("BEGIN_SHIPS")), std::string(kLanded).substr(std::string(kLanded).find("BEGIN_SHIPS")));
}

struct DatedFile {
    const char* text;
    const char* saved;  // the environment as saved
};

const DatedFile kDates[] = {
    // No date: the host's date is written, in a block of its own.
    {"BEGIN_SHIPS\nS:Lab\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7500\nEND\nEND_SHIPS\n",
     "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"},
    // "Now" in the simulator: the date the states are of.
    {"BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD ;\nEND_ENVIRONMENT\nBEGIN_SHIPS\nS:Lab\n  STATUS Orbiting Earth\n"
     "  RPOS 7000000 0 0\n  RVEL 0 0 7500\nEND\nEND_SHIPS\n",
     "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"},
    {"BEGIN_ENVIRONMENT\r\n  System Sol\r\nEND_ENVIRONMENT\r\nBEGIN_SHIPS\r\nS:Lab\r\n  STATUS Landed Moon\r\n"
     "  POS 1 2\r\nEND\r\nEND_SHIPS\r\n",
     "BEGIN_ENVIRONMENT\r\n  System Sol\r\n  Date MJD 51544.5\r\nEND_ENVIRONMENT\r\nBEGIN_SHIPS\r\n"},
};

TEST_F(AssemblyTest, SavedStatesAreOfTheDateTheFileStates) {
    for (const DatedFile& f : kDates) {
        sim::Simulation s{sim::Options()};
        Load(s, f.text);
        const std::string saved = s.SaveScenarioText();
        EXPECT_EQ(saved.substr(0, std::string(f.saved).size()), f.saved) << saved;
        // Loaded again, the same date and the same text.
        sim::Simulation again{sim::Options()};
        Load(again, saved);
        EXPECT_EQ(again.Mjd(), 51544.5);
        EXPECT_EQ(again.SaveScenarioText(), saved);
    }
    // In the flat world nothing depends on the date: no line is added.
    sim::Simulation flat{sim::Options()};
    Load(flat, "GRAVITY 1\nBEGIN_SHIPS\nS:Lab\n  RPOS 0 5 0\nEND\nEND_SHIPS\n");
    EXPECT_EQ(flat.SaveScenarioText().find("Date"), std::string::npos);
}

// Whatever the host saves loads again, however far apart the file put
// partners and wherever it put a vessel.
const char* const kFar[] = {
    "BEGIN_SHIPS\nA:Lab\n  STATUS Orbiting Earth\n  RPOS 9e13 0 0\n  RVEL 0 0 1e8\n  VROT 0 570000 0\n"
    "  DOCKINFO 0:0,B\nEND\nB:Lab\n  STATUS Orbiting Earth\n  RPOS -9e13 0 0\n  RVEL 0 0 -1e8\n  ATTACHED 0:0,C\n"
    "  DOCKINFO 0:0,A\nEND\nC:Lab\n  STATUS Orbiting Sun\n  RPOS 1e14 1e14 0\nEND\nEND_SHIPS\n",
    "BEGIN_SHIPS\nA:Lab\n  STATUS Orbiting Earth\n  RPOS 0.001 0 0\n  RVEL 0 0 0\nEND\nEND_SHIPS\n",
    "BEGIN_SHIPS\nA:Pusher\n  STATUS Orbiting Earth\n  RPOS 99999999999999 0 0\n  RVEL 99999999 0 0\n"
    "  THLEVEL 0:1\n  AROT 0 90 0\nEND\nB:Lab\n  STATUS Orbiting Earth\n  ATTACHED 0:0,A\nEND\nEND_SHIPS\n",
};

TEST_F(AssemblyTest, WhateverIsSavedLoadsAgain) {
    for (const char* text : kFar) {
        sim::Simulation s{sim::Options()};
        Register<Pusher>(s, "Pusher");
        Load(s, text);
        for (int i = 0; i < 3; ++i) s.Step();
        const std::string saved = s.SaveScenarioText();
        sim::Simulation again{sim::Options()};
        Register<Pusher>(again, "Pusher");
        sim::Error err;
        ASSERT_TRUE(again.LoadScenarioText(saved, "saved.scn", err)) << err.message << "\n" << saved;
        EXPECT_EQ(again.SaveScenarioText(), saved);
    }
    // Far apart in the file, the partners are saved next to each other.
    sim::Simulation s{sim::Options()};
    Load(s, kFar[0]);
    EXPECT_LE(Distance(s, "B", "A"), 2.0);
    EXPECT_LE(Distance(s, "C", "B"), 2.0);
}

TEST_F(AssemblyTest, StatesSetFromOutsideStayWithinTheLimits) {
    Spawn("X", "Lab");
    Spawn("Y", "Lab", 0, 100, 50);
    using Call = std::function<bool(sim::Simulation&, sim::Error&)>;
    const std::string beyondFrame = "position lies beyond 1e14 m from the centre of the vessel's frame";
    const std::vector<std::pair<Call, std::string>> refused = {
        {[](sim::Simulation& s, sim::Error& e) { return s.SetVelocity("X", {0, 0, -1.1e8}, e); },
         "velocity beyond 1e8 m/s"},
        {[](sim::Simulation& s, sim::Error& e) { return s.SetAngularVelocity("X", {0, 2e4, 0}, e); },
         "angular velocity beyond 1e4 rad/s about an axis"},
        {[](sim::Simulation& s, sim::Error& e) { return s.Move("X", {9e13, 9e13, 0}, e); }, beyondFrame},
        {[](sim::Simulation& s, sim::Error& e) { return s.Place("X", "Y", {0, 0, 1e14}, e); }, beyondFrame},
        {[](sim::Simulation& s, sim::Error& e) { return s.Spawn("Z", "Lab", {0, -2e14, 0}, e); }, beyondFrame},
    };
    for (const auto& r : refused) {
        sim::Error err;
        EXPECT_FALSE(r.first(S(), err)) << r.second;
        EXPECT_EQ(err.message, r.second);
    }
    EXPECT_EQ(Info("X").pos.y, 100);
    EXPECT_EQ(Info("X").vel.z, 0);
    EXPECT_FALSE(S().Exists("Z"));
}

}  // namespace

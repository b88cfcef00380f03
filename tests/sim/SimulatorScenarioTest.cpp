// The simulator's own scenario files: every block and line comes back, the
// generic vessel lines set what they name, links of any port, focus, date,
// line ends, and bad input named by file and line.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SimTestSupport.h"

namespace {

// A class of our own with two tanks and three thrusters in main, retro and
// hover groups; it records the date it is given.
class Tanker : public VESSEL3 {
public:
    Tanker(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
        tankA = CreatePropellantResource(100);
        tankB = CreatePropellantResource(200);
        THRUSTER_HANDLE main = CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1000, tankA, 3000);
        THRUSTER_HANDLE retro = CreateThruster(_V(0, 0, 0), _V(0, 0, -1), 1000, tankA, 3000);
        THRUSTER_HANDLE hover = CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 1000, tankB, 3000);
        CreateThrusterGroup(&main, 1, THGROUP_MAIN);
        CreateThrusterGroup(&retro, 1, THGROUP_RETRO);
        CreateThrusterGroup(&hover, 1, THGROUP_HOVER);
    }
    void clbkPostStep(double, double, double mjd) override { lastMjd = mjd; }
    double lastMjd = 0;
    PROPELLANT_HANDLE tankA = nullptr, tankB = nullptr;
};

// In the simulator's form, with its line ends: two plain classes (one a
// soliton) and their own lines, radio lines, several resources, a port other
// than 0, a vessel at a base and one landed at a place on the Moon.
const char* const kShipped =
    "BEGIN_DESC\r\n"
    "  A <b>test</b> of everything outside the vessels.\r\n"
    "GRAVITY is a word here\r\n"
    "END_DESC\r\n"
    "\r\n"
    "BEGIN_ENVIRONMENT\r\n"
    "  System Sol\r\n"
    "  Date MJD 60000.25\r\n"
    "  Script Tour\r\n"
    "END_ENVIRONMENT\r\n"
    "\r\n"
    "BEGIN_FOCUS\r\n"
    "  Ship Ferry\r\n"
    "END_FOCUS\r\n"
    "\r\n"
    "BEGIN_CAMERA\r\n"
    "  TARGET Ferry\r\n"
    "  MODE Extern\r\n"
    "END_CAMERA\r\n"
    "\r\n"
    "BEGIN_MFD Left\r\n"
    "  TYPE Orbit\r\n"
    "END_MFD\r\n"
    "\r\n"
    "BEGIN_SomePlugin\r\n"
    "  LEVEL 3\r\n"
    "END_SomePlugin\r\n"
    "\r\n"
    "BEGIN_SHIPS\r\n"
    "Mir\r\n"
    "  STATUS Orbiting Earth\r\n"
    "  RPOS 6778000 0 0\r\n"
    "  RVEL 0 0 7668.5\r\n"
    "  AROT 10 20 30\r\n"
    "  VROT 0 0 0\r\n"
    "  DOCKINFO 2:0,Ferry\r\n"
    "  NAVFREQ 0 0\r\n"
    "  XPDR 466\r\n"
    "  IDS 0:588 100 1:586 100\r\n"
    "  FLIGHTDATA\r\n"
    "  CONFIG 3\r\n"
    "  MODULES Kvant Kristall\r\n"
    "END\r\n"
    "Ferry:Shuttle-X\r\n"
    "  GEAR 1\r\n"
    "  STATUS Orbiting Earth\r\n"
    "  RPOS 6778000 0 20\r\n"
    "  RVEL 0 0 7668.5\r\n"
    "  AROT 10 20 30\r\n"
    "  VROT 0 0 0\r\n"
    "  PRPLEVEL 0:0.5 1:1 2:0.25\r\n"
    "  DOCKINFO 0:2,Mir\r\n"
    "  AFCMODE 7\r\n"
    "  RCSMODE 2\r\n"
    "  HOVERHOLD 0 1\r\n"
    "END\r\n"
    "Pad:Gantry\r\n"
    "  STATUS Landed Earth\r\n"
    "  BASE Habana:1\r\n"
    "  HEADING 45\r\n"
    "END\r\n"
    "Lander:Tanker\r\n"
    "  STATUS Landed Moon\r\n"
    "  POS -23.5 1.25\r\n"
    "  HEADING 90\r\n"
    "  PRPLEVEL 0:0.5 1:0.75\r\n"
    "END\r\n"
    "END_SHIPS\r\n";

class SimulatorScenarioTest : public SimTest {
protected:
    void SetUp() override { Register<Tanker>(S(), "Tanker"); }
    void Load(const std::string& text) {
        sim::Error err;
        ASSERT_TRUE(S().LoadScenarioText(text, "s.scn", err)) << err.message;
    }
    std::vector<std::string> Warnings(const std::string& text) {
        std::vector<std::string> warnings;
        S().SetEventSink([&](const sim::Event& e) {
            if (e.kind == "warning") warnings.push_back(e.text);
        });
        Load(text);
        S().SetEventSink(nullptr);
        return warnings;
    }
};

TEST_F(SimulatorScenarioTest, LoadedAndSavedAsItWas) {
    Load(kShipped);
    const std::string saved = S().SaveScenarioText();
    EXPECT_EQ(saved, kShipped);
    // The saved file is the simulator's again, and loads to the same.
    sim::Simulation again{sim::Options()};
    Register<Tanker>(again, "Tanker");
    sim::Error err;
    ASSERT_TRUE(again.LoadScenarioText(saved, "again.scn", err)) << err.message;
    EXPECT_EQ(again.SaveScenarioText(), kShipped);
}

TEST_F(SimulatorScenarioTest, VesselsFocusAndLinksAreTheFilesOwn) {
    Load(kShipped);
    EXPECT_EQ(S().Focus(), "Ferry");
    EXPECT_EQ(Info("Mir").className, "Mir");
    EXPECT_EQ(Info("Mir").body, "Earth");
    EXPECT_EQ(Info("Lander").body, "Moon");

    VESSEL* mir = Iface("Mir");
    ASSERT_EQ(mir->DockCount(), 3u);
    EXPECT_EQ(mir->GetDockStatus(mir->GetDockHandle(0)), nullptr);
    EXPECT_EQ(mir->GetDockStatus(mir->GetDockHandle(2)), Iface("Ferry")->GetHandle());
    EXPECT_EQ(Iface("Ferry")->GetDockStatus(Iface("Ferry")->GetDockHandle(0)), mir->GetHandle());
    // The first of the assembly leads: the ferry keeps its place beside it.
    sim::Vec3 before, after;
    ASSERT_TRUE(S().Offset("Ferry", "Mir", before));
    Steps(50);
    ASSERT_TRUE(S().Offset("Ferry", "Mir", after));
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    EXPECT_NEAR(after.z, before.z, 1e-6);

    // Landed at its place, standing on its touchdown points, nose east.
    sim::VesselInfo lander = Info("Lander");
    EXPECT_TRUE(lander.groundContact);
    const double r = std::sqrt(lander.pos.x * lander.pos.x + lander.pos.y * lander.pos.y + lander.pos.z * lander.pos.z);
    EXPECT_NEAR(r, 1.738e6 + 2, 1e-5);
    EXPECT_NEAR(lander.propellantMass, 50, 1e-9);
    // Its longitude and latitude are the Moon's own: it keeps them as the Moon turns.
    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(S().SavedLines("Lander", lines));
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::make_pair(std::string("POS"), std::string("-23.5 1.25"))),
              lines.end());
}

// Generic lines set what they name; what the vessel lacks comes back as read.
TEST_F(SimulatorScenarioTest, GenericLinesSetWhatTheyName) {
    Load("BEGIN_SHIPS\nT:Tanker\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7500\n"
         "  FUEL 0.5\n  PRPLEVEL 1:0.25 4:0.5\n  THLEVEL 2:0.75 9:1\n  ENGINE_MAIN -0.5\nEND\n"
         "U:Unknown\n  STATUS Orbiting Earth\n  RPOS 7000100 0 0\n  RVEL 0 0 7500\n  FUEL 0.5\n"
         "  ENGINE_HOVR 1\n  THLEVEL 0:1\nEND\nEND_SHIPS\n");
    Tanker* t = static_cast<Tanker*>(Iface("T"));
    EXPECT_DOUBLE_EQ(t->GetPropellantMass(t->tankA), 50);
    EXPECT_DOUBLE_EQ(t->GetPropellantMass(t->tankB), 50);
    sim::VesselInfo info = Info("T");
    EXPECT_EQ(info.thrusterLevel, (std::vector<double>{0, 0.5, 0.75}));

    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(S().SavedLines("T", lines));
    auto value = [&](const char* key) {
        std::string found;
        for (const auto& l : lines)
            if (l.first == key) found += (found.empty() ? "" : "|") + l.second;
        return found;
    };
    EXPECT_EQ(value("STATUS"), "Orbiting Earth");
    EXPECT_EQ(value("PRPLEVEL"), "0:0.5 1:0.25 4:0.5");
    EXPECT_EQ(value("THLEVEL"), "1:0.5 2:0.75 9:1");
    EXPECT_EQ(value("FUEL"), "");
    ASSERT_TRUE(S().SavedLines("U", lines));
    EXPECT_EQ(value("FUEL"), "0.5");
    EXPECT_EQ(value("ENGINE_HOVR"), "1");
    EXPECT_EQ(value("THLEVEL"), "0:1");
}

TEST_F(SimulatorScenarioTest, DateOfTheEnvironmentDrivesTheVesselsDate) {
    const std::string text =
        "BEGIN_ENVIRONMENT\n  Date JD 2460000.75\nEND_ENVIRONMENT\nBEGIN_SHIPS\nT:Tanker\n"
        "  STATUS Landed Moon\n  POS 0 0\nEND\nEND_SHIPS\n";
    Load(text);
    EXPECT_DOUBLE_EQ(S().Mjd(), 60000.25);
    EXPECT_NE(S().SaveScenarioText().find("\n  Date JD 2460000.75\n"), std::string::npos);  // untouched before a run
    Steps(10);                                                        // 1 s
    EXPECT_DOUBLE_EQ(static_cast<Tanker*>(Iface("T"))->lastMjd, 60000.25 + 1.0 / 86400);
    const std::string saved = S().SaveScenarioText();
    const size_t at = saved.find("  Date MJD ");
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_EQ(std::stod(saved.substr(at + 11)), S().Mjd());
}

TEST_F(SimulatorScenarioTest, LineEndsOfAnyKindAreLinesAndComeBack) {
    // A lone CR ends a line too; the host's own lines end as the file's do.
    const std::string cr = "BEGIN_DESC\rold Mac file\rEND_DESC\rGRAVITY 2\rBEGIN_SHIPS\rS1:Station\r  STATUS Flying\r"
                           "  RPOS 0 5 0\r  RVEL 0 0 0\r  AROT 0 0 0\r  VROT 0 0 0\rEND\rEND_SHIPS\r";
    Load(cr);
    EXPECT_EQ(S().Gravity(), 2);
    EXPECT_EQ(S().SaveScenarioText(), cr);
    // The last line may lack its end.
    sim::Simulation other{sim::Options()};
    sim::Error err;
    ASSERT_TRUE(other.LoadScenarioText("GRAVITY 1\nBEGIN_SHIPS\nEND_SHIPS", "x.scn", err)) << err.message;
    EXPECT_EQ(other.SaveScenarioText(), "GRAVITY 1\nBEGIN_SHIPS\nEND_SHIPS\n");
    // A byte-order mark that an editor put first comes back first, once.
    for (const std::string text : {"\xEF\xBB\xBFGRAVITY 1\r\nBEGIN_SHIPS\r\nEND_SHIPS\r\n",
                                   "\xEF\xBB\xBF\xEF\xBB\xBFIN_SHIPS\nGRAVITY 1\nBEGIN_SHIPS\nEND_SHIPS\n"}) {
        sim::Simulation marked{sim::Options()};
        ASSERT_TRUE(marked.LoadScenarioText(text, "x.scn", err)) << err.message;
        EXPECT_EQ(marked.SaveScenarioText(), text);
    }
}

TEST_F(SimulatorScenarioTest, ALinkToAVesselNotInTheFileIsAWarningAndKept) {
    const std::vector<std::string> warnings =
        Warnings("BEGIN_FOCUS\n  Ship Ghost\nEND_FOCUS\nBEGIN_SHIPS\nA:Station\n  STATUS Orbiting Earth\n"
                 "  RPOS 7000000 0 0\n  RVEL 0 0 7500\n  DOCKINFO 1:0,Ghost\n  ATTACHED 0:1,Ghost\nEND\nEND_SHIPS\n");
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "s.scn:9: DOCKINFO of A: no vessel named Ghost in the scenario; port 1 stays free",
                            "s.scn:10: ATTACHED of A: no vessel named Ghost in the scenario; not attached",
                            "s.scn:2: the focus names no vessel of the scenario: Ghost"}));
    EXPECT_EQ(Iface("A")->GetDockStatus(Iface("A")->GetDockHandle(1)), nullptr);
    EXPECT_EQ(S().Focus(), "A");
    const std::string saved = S().SaveScenarioText();
    EXPECT_NE(saved.find("  DOCKINFO 1:0,Ghost\n  ATTACHED 0:1,Ghost\n"), std::string::npos) << saved;

    // Once a vessel is docked there, the stale item is not written beside it.
    Spawn("B", "Station");
    sim::Error err;
    ASSERT_TRUE(S().Dock("A", "B", err)) << err.message;
    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(S().SavedLines("A", lines));
    EXPECT_EQ(lines[5], std::make_pair(std::string("DOCKINFO"), std::string("0:0,B 1:0,Ghost")));
}

// A name may hold blanks but no ':', so a DOCKINFO item runs up to the next
// word that reads PORT:PORT, and the writer's items read back the same.
TEST_F(SimulatorScenarioTest, PartnerNamesWithBlanksReadBackTheSame) {
    Load("GRAVITY 0\nBEGIN_SHIPS\nBig Station:Station\n  DOCKINFO 0:0,Tug 3 1:0,Far  Away\nEND\n"
         "Tug 3:Tug\n  RPOS 0 0 10\nEND\nCrate A:Crate\n  ATTACHED 0:1, Big Station\nEND\nEND_SHIPS\n");
    auto saved = [&](const char* vessel, const char* keyword) {
        std::vector<std::pair<std::string, std::string>> lines;
        EXPECT_TRUE(S().SavedLines(vessel, lines));
        for (const auto& line : lines)
            if (line.first == keyword) return line.second;
        return std::string("(none)");
    };
    EXPECT_EQ(saved("Big Station", "DOCKINFO"), "0:0,Tug 3 1:0,Far  Away");
    EXPECT_EQ(saved("Tug 3", "DOCKINFO"), "0:0,Big Station");
    // Linked, so written by the host (as kept, the blank would stand).
    EXPECT_EQ(saved("Crate A", "ATTACHED"), "0:1,Big Station");
}

TEST_F(SimulatorScenarioTest, AttachedChildMovesWithItsParent) {
    Load("BEGIN_SHIPS\nPod:Payload\n  STATUS Orbiting Earth\n  RPOS 7000000 0 5\n  RVEL 0 0 7500\n"
         "  ATTACHED 0:1,Bus\nEND\nBus:Carrier\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7500\nEND\n"
         "END_SHIPS\n");
    Steps(100);
    sim::Vec3 o;
    ASSERT_TRUE(S().Offset("Pod", "Bus", o));
    EXPECT_NEAR(o.z, 5, 1e-6);
    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(S().SavedLines("Pod", lines));
    EXPECT_EQ(lines.back(), std::make_pair(std::string("ATTACHED"), std::string("0:1,Bus")));
}

// Whatever loads saves a file that loads to the same state, also after a run.
const char* const kOddButGood[] = {
    "GRAVITY 1\r\rBEGIN_SHIPS\rEND_SHIPS\r",
    "BEGIN_CAMERA\n  TARGET X\nGRAVITY 4\nBEGIN_SHIPS\nEND_SHIPS\n",
    "BEGIN_SHIPS\nEND\n  STATUS Flying\n  RPOS 0 9 0\nEND\n\tBare\t\n\tNOTE\ttabbed  \nEND\nEND_SHIPS",
    "BEGIN_SHIPS\nT:Tanker\n  STATUS Flying\n  RPOS 0 50 0\n  VROT 1e6 -1e6 3\n  RVEL 1e8 0 0\nEND\nEND_SHIPS\n",
    // Turning in orbit: VROT is written and read in the same unit.
    "BEGIN_SHIPS\nO:Tanker\n  STATUS Orbiting Earth\n  RPOS 6778000 0 0\n  RVEL 0 0 7668.5\n  AROT 10 20 30\n"
    "  VROT 1.5 -2 0.25\nEND\nEND_SHIPS\n",
    // Partners whose names hold blanks, docked and attached.
    "GRAVITY 0\nBEGIN_SHIPS\nBig Station:Station\n  RPOS 0 100 0\n  DOCKINFO 0:0,Tug 3\nEND\nTug 3:Tug\n"
    "  RPOS 0 100 10\nEND\nCrate A:Crate\n  RPOS 0 101 0\n  ATTACHED 0:1,Big Station\nEND\nEND_SHIPS\n",
    // The host's own lines end as the first line does (a lone CR here); an
    // empty line after them keeps its own end.
    "GRAVITY 1\rBEGIN_SHIPS\nEND_SHIPS\n\nNOTE\n",
    // Numbers too small for a normal double, as the host writes them.
    "BEGIN_SHIPS\nT:Tanker\n  STATUS Flying\n  RPOS 7.90505e-323 50 1e-400\n  RVEL 1e-310 0 0\nEND\nEND_SHIPS\n",
    "BEGIN_FOCUS\n  Ship\nEND_FOCUS\nBEGIN_SHIPS\nM\n  STATUS Landed Mars\n  BASE Olympus:2\n  ALT 3\nEND\n"
    "P\n  STATUS Orbiting Phobos\n  ELEMENTS 2e4 0.1 5 6 7 8 51544\nEND\nEND_SHIPS\n",
    // At a base whose place RPOS gave, with a partner placed from it: the
    // place is saved with the base, or the partner moves at the next load.
    "BEGIN_SHIPS\nM:Station\n  STATUS Landed Mars\n  BASE Olympus:5\n  RPOS 0 100 200\n  DOCKINFO 0:0,P\nEND\n"
    "P:Tug\n  STATUS Flying\n  DOCKINFO 0:0,M\nEND\nEND_SHIPS\n",
    // Given inside the body, near its centre or at it: set on the ground
    // above, not flung off by the pull there.
    "BEGIN_SHIPS\nC:Tanker\n  STATUS Orbiting Earth\n  RPOS 1000 0 0\n  RVEL 0 3000 0\nEND\n"
    "Z:Tug\n  STATUS Orbiting Moon\n  RPOS 0 0 0\nEND\n"
    "E:Tug\n  STATUS Orbiting Mars\n  ELEMENTS 1000 0.5 10 20 30 40 51544\nEND\nEND_SHIPS\n",
};

TEST_F(SimulatorScenarioTest, SavedFilesLoadToTheSameState) {
    for (const char* text : kOddButGood) {
        std::string saved;
        {
            sim::Simulation first{sim::Options()};
            Register<Tanker>(first, "Tanker");
            sim::Error err;
            ASSERT_TRUE(first.LoadScenarioText(text, "odd.scn", err)) << err.message;
            for (int i = 0; i < 20; ++i) first.Step();
            saved = first.SaveScenarioText();
        }
        sim::Simulation second{sim::Options()};
        Register<Tanker>(second, "Tanker");
        sim::Error err;
        ASSERT_TRUE(second.LoadScenarioText(saved, "saved.scn", err)) << err.message << "\n" << saved;
        EXPECT_EQ(second.SaveScenarioText(), saved) << text;
        for (const std::string& name : second.VesselNames()) {
            sim::VesselInfo info;
            ASSERT_TRUE(second.Info(name, info));
            EXPECT_TRUE(std::isfinite(info.pos.x + info.pos.y + info.pos.z + info.vel.x + info.vel.y + info.vel.z +
                                      info.angVel.x + info.angVel.y + info.angVel.z))
                << saved;
        }
    }
}

// Saved in the frame it came down, a vessel is landed and still reports the
// velocity it came down with; it loads so, and sheds it in its next frame.
TEST_F(SimulatorScenarioTest, AVesselSavedAsItCameDownLoadsAsItWas) {
    const char* text = "GRAVITY 9.81\nBEGIN_SHIPS\nA:S\n  STATUS Landed\n  RPOS 0 0 0\n  RVEL 0 -3 0\nEND\nEND_SHIPS\n";
    sim::Simulation s{sim::Options()};
    sim::Error err;
    ASSERT_TRUE(s.LoadScenarioText(text, "landing.scn", err)) << err.message;
    const std::string saved = s.SaveScenarioText();
    EXPECT_NE(saved.find("  RVEL 0 -3 0\n"), std::string::npos) << saved;
    s.Step();
    sim::VesselInfo info;
    ASSERT_TRUE(s.Info("A", info));
    EXPECT_EQ(info.vel.y, 0.0);
}

struct BadFile {
    const char* text;
    const char* message;
};

const BadFile kBadFiles[] = {
    {"BEGIN_SHIPS\nA:S\n  STATUS Orbiting Vulcan\nEND\nEND_SHIPS\n", "b.scn:3: STATUS names the unknown body \"Vulcan\""},
    {"BEGIN_SHIPS\nA:S\n  STATUS Orbiting Earth\n  ELEMENTS 7e6 1.2 0 0 0 0 60000\nEND\nEND_SHIPS\n",
     "b.scn:4: ELEMENTS of A: a = 7000000.000000 m with e = 1.200000 gives no orbit (an ellipse needs a > 0 and e "
     "< 1, a hyperbola a < 0 and e > 1)"},
    {"BEGIN_SHIPS\nA:S\n  STATUS Orbiting Earth\n  ELEMENTS 0 0 0 0 0 0 60000\nEND\nEND_SHIPS\n",
     "b.scn:4: ELEMENTS of A: a = 0.000000 m with e = 0.000000 gives no orbit (an ellipse needs a > 0 and e < 1, a "
     "hyperbola a < 0 and e > 1)"},
    {"BEGIN_SHIPS\nA:S\n  STATUS Orbiting Earth\n  ELEMENTS 7e6 0.1 0 0\nEND\nEND_SHIPS\n",
     "b.scn:4: ELEMENTS needs seven numbers: a e i LAN LPE L epoch, found \"7e6 0.1 0 0\""},
    {"BEGIN_SHIPS\nA:S\n  DOCKINFO 1:0,B\nEND\nB:S\nEND\nC:S\n  DOCKINFO 0:1,A\nEND\nEND_SHIPS\n",
     "b.scn:8: DOCKINFO of C: port 1 of A is already docked to B (line 3)"},
    {"BEGIN_SHIPS\nA:S\n  DOCKINFO 0:0,A\nEND\nEND_SHIPS\n", "b.scn:3: DOCKINFO of A: a vessel cannot dock to itself"},
    {"BEGIN_SHIPS\nA:S\n  DOCKINFO 0,B\nEND\nEND_SHIPS\n",
     "b.scn:3: DOCKINFO needs PORT:PORT,NAME items, found \"0,B\""},
    {"BEGIN_SHIPS\nA:S\n  STATUS Landed Moon\n  POS 10 95\nEND\nEND_SHIPS\n",
     "b.scn:4: POS: the latitude must lie between -90 and 90 degrees"},
    {"BEGIN_SHIPS\nA:S\n  VROT 1e200 0 0\nEND\nEND_SHIPS\n", "b.scn:3: VROT needs three numbers (turn rates) of at most 1e6"},
    {"BEGIN_SHIPS\nA:S\n  RVEL 0 nan 0\nEND\nEND_SHIPS\n", "b.scn:3: RVEL needs three numbers (m/s) of at most 1e8"},
    {"BEGIN_SHIPS\nA:S\n  RPOS 0 1e400 0\nEND\nEND_SHIPS\n", "b.scn:3: RPOS needs three numbers (m) of at most 1e14"},
    {"BEGIN_SHIPS\nA:S\n  RVEL -1e30 0 0\nEND\nEND_SHIPS\n", "b.scn:3: RVEL needs three numbers (m/s) of at most 1e8"},
    {"GRAVITY -2e6\n", "b.scn:1: GRAVITY needs one number (m/s², at most 1e6), found \"GRAVITY -2e6\""},
    {"BEGIN_SHIPS\nA:S\n  DOCKINFO Big 0:0,B\nEND\nEND_SHIPS\n",
     "b.scn:3: DOCKINFO needs PORT:PORT,NAME items, found \"Big 0:0,B\""},
    {"GRAVITY\r\r", "b.scn:1: GRAVITY needs one number (m/s², at most 1e6), found \"GRAVITY\""},
    {"GRAVITY 1e300\n", "b.scn:1: GRAVITY needs one number (m/s², at most 1e6), found \"GRAVITY 1e300\""},
    {"BEGIN_ENVIRONMENT\n  Date MJD soon\nEND_ENVIRONMENT\n",
     "b.scn:2: Date needs MJD, JD or JE and a number, found \"Date MJD soon\""},
    {"BEGIN_HYPERDESC\n<p>\n", "b.scn:1: BEGIN_HYPERDESC has no END_HYPERDESC"},
};

TEST_F(SimulatorScenarioTest, BadInputNamesFileAndLineAndAddsNothing) {
    for (const BadFile& bad : kBadFiles) {
        sim::Error err;
        EXPECT_FALSE(S().LoadScenarioText(bad.text, "b.scn", err)) << bad.text;
        EXPECT_EQ(err.message, bad.message);
        EXPECT_TRUE(S().VesselNames().empty()) << bad.text;
    }
    sim::Error err;
    EXPECT_FALSE(S().LoadScenarioText(std::string("GRAVITY 1\n\0\n", 12), "b.scn", err));
    EXPECT_EQ(err.message, "b.scn:2: a NUL byte: this is not a text file");
}

}  // namespace

// The cockpit's key table, the pilot's recording and the plot's reading of a
// trace, without a terminal or gnuplot.
#include <gtest/gtest.h>

#include <curses.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Cockpit.h"
#include "Output.h"
#include "Pilot.h"
#include "Plot.h"
#include "TempFolder.h"

namespace app {
namespace {

TEST(CockpitKeys, TerminalKeysReachTheVesselWithTheModifiersTheTerminalReports) {
    const struct {
        int code;
        Control control;
        const char* key;
    } cases[] = {
        {'g', Control::VesselKey, "G"},
        {'E', Control::VesselKey, "shift+E"},
        {7, Control::VesselKey, "ctrl+G"},          // Ctrl+G
        {'1', Control::VesselKey, "1"},
        {'@', Control::VesselKey, "shift+2"},
        {27, Control::VesselKey, "Esc"},
        {KEY_F(12), Control::VesselKey, "F12"},
        {KEY_F(23), Control::VesselKey, "shift+F11"},
        {KEY_F(36), Control::VesselKey, "ctrl+F12"},
        {KEY_F(48), Control::VesselKey, "shift+ctrl+F12"},
        {3, Control::Quit, ""},                      // Ctrl+C
        {9, Control::NextFocus, ""},                 // Tab, not Ctrl+I
        {13, Control::None, ""},                     // Enter, not Ctrl+M
        {' ', Control::Pause, ""},
        {'+', Control::MainUp, ""},
        {'-', Control::MainDown, ""},
        {KEY_PPAGE, Control::HoverUp, ""},
        {127, Control::CutEngines, ""},
        {':', Control::Prompt, ""},
        {KEY_F(49), Control::None, ""},
    };
    for (const auto& c : cases) {
        const KeyMeaning m = TranslateTerminalKey(c.code);
        EXPECT_EQ(m.control, c.control) << "code " << c.code;
        EXPECT_EQ(m.key, c.key) << "code " << c.code;
        if (m.control == Control::VesselKey) {
            int code = 0;
            std::vector<int> modifiers;
            std::string error;
            EXPECT_TRUE(ParseKey(m.key, code, modifiers, error)) << m.key << ": " << error;
        }
    }
}

TEST(CockpitOrbit, FiguresOfCircularEllipticAndOpenOrbits) {
    const double gm = 3.986004418e14;  // Earth, m³/s²
    const double r = 6778000;
    const double circular = std::sqrt(gm / r);
    const OrbitFigures c = ComputeOrbit({r, 0, 0}, {0, 0, circular}, gm);
    EXPECT_NEAR(c.eccentricity, 0, 1e-9);
    EXPECT_NEAR(c.periapsis, r, 1e-3);
    EXPECT_NEAR(c.apoapsis, r, 1e-3);
    EXPECT_NEAR(c.period, 2 * M_PI * std::sqrt(r * r * r / gm), 1e-6);

    // 10% faster at periapsis: apoapsis from the energy, periapsis where it is.
    const double v = 1.1 * circular;
    const OrbitFigures e = ComputeOrbit({0, 0, r}, {v, 0, 0}, gm);
    const double a = 1 / (2 / r - v * v / gm);
    EXPECT_NEAR(e.periapsis, r, 1e-3);
    EXPECT_NEAR(e.apoapsis, 2 * a - r, 1e-3);
    EXPECT_NEAR(e.eccentricity, 0.21, 1e-9);

    const OrbitFigures open = ComputeOrbit({r, 0, 0}, {0, 2 * circular, 0}, gm);
    EXPECT_GT(open.eccentricity, 1);
    EXPECT_TRUE(std::isinf(open.apoapsis));
    EXPECT_TRUE(std::isinf(open.period));
    EXPECT_NEAR(open.periapsis, r, 1e-3);
}

const char* const kCraft =
    "BEGIN_SHIPS\n"
    "KV1:KORVAN3\n"
    "  STATUS Landed\n"
    "  RPOS 0 1.2345 0\n"
    "END\n"
    "END_SHIPS\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// The recording holds every action once, with the frames between actions
// gathered; what fails or only checks is left out.
TEST(Pilot, RecordsActionsWithTheFramesBetweenThem) {
    TempFolder folder("korvan-pilot");
    sim::Options options;
    options.dt = 0.05;
    sim::Simulation sim(options);
    sim::Error err;
    ASSERT_TRUE(sim.LoadScenarioText(kCraft, "craft", err)) << err.message;
    Output output(true);
    RunContext ctx{sim, output, folder.Path()};
    Pilot pilot(ctx);
    std::string error, report;
    ASSERT_TRUE(pilot.Record(folder.Path() + "/flight.ksim", "Flown by hand.\nReplay: here", error)) << error;
    ASSERT_TRUE(pilot.Step(3, error));
    ASSERT_TRUE(pilot.Step(2, error));
    ASSERT_TRUE(pilot.Do("key G", report, error)) << error;
    ASSERT_TRUE(pilot.Do("expect key-result 1", report, error)) << error;
    EXPECT_EQ(report, "expect key-result holds: 1");
    EXPECT_FALSE(pilot.Do("thrust KV9 main 1", report, error));
    EXPECT_EQ(error, "thrust: unknown vessel \"KV9\"");
    EXPECT_FALSE(pilot.Do("key Q+", report, error));
    ASSERT_TRUE(pilot.Do("thrust \"KV1\" main 0.3", report, error)) << error;
    EXPECT_DOUBLE_EQ(pilot.Level("KV1", "main"), 0.3);
    EXPECT_FALSE(pilot.Do("input \"Ann\"", report, error)) << "no input box is open";
    ASSERT_TRUE(pilot.Step(4, error));
    ASSERT_TRUE(pilot.Finish(error)) << error;
    EXPECT_EQ(sim.Frame(), 9);
    EXPECT_EQ(ReadFile(folder.Path() + "/flight.ksim"),
              "# Flown by hand.\n# Replay: here\ndt 0.05\nstep 5\nkey G\nthrust \"KV1\" main 0.3\nstep 4\n");
}

TEST(Pilot, QuotedArgumentsReadBackAsTyped) {
    for (const std::string text : {"Dana", "O'Neil", "say \"hi\"", "a\\b", "#1"}) {
        std::vector<Token> tokens;
        std::string error;
        ASSERT_TRUE(Tokenize("input " + QuoteArg(text), tokens, error)) << error;
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[1].text, text);
    }
}

const char* const kTrace =
    "time,frame,vessel,x,y,z,vx,vy,vz,ground,propellant_kg,empty_mass_kg,anim_states,meshes_shown,"
    "thruster_levels,thruster_max_n\n"
    "0,0,KV1,0,1,0,3,4,0,1,100,50,0.5;0;0;0;0;0;0;1,1;1,0;0,1;1\n"
    "0,0,\"Bob's, pod\",0,5,0,0,0,0,0,0,70,,,,\n"
    "0.5,1,KV1,0,2,0,0,0,0,1,99,50,0.7;0;0;0;0;0;0;0.9,1;1,0.2;0,1;1\n";

TEST(Plot, TraceColumnsReadPerVesselWithGapsWhereAVesselHasNone) {
    std::vector<PlotColumn> columns;
    std::string error;
    ASSERT_TRUE(ParsePlotColumns("height,speed,gear,ffds,vy", columns, error)) << error;
    std::vector<PlotSeries> series;
    ASSERT_TRUE(ReadTrace(kTrace, "t.csv", columns, {}, series, error)) << error;
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].vessel, "KV1");
    EXPECT_EQ(series[1].vessel, "Bob's, pod");
    EXPECT_EQ(series[0].time, (std::vector<double>{0, 0.5}));
    EXPECT_EQ(series[0].values[0], (std::vector<double>{1, 2}));      // height
    EXPECT_EQ(series[0].values[1], (std::vector<double>{5, 0}));      // speed
    EXPECT_EQ(series[0].values[2], (std::vector<double>{1, 0.9}));    // gear
    EXPECT_EQ(series[0].values[3], (std::vector<double>{0, 0.2}));    // FFDS level
    EXPECT_TRUE(std::isnan(series[1].values[2][0])) << "a vessel without animations has no gear";

    ASSERT_TRUE(ReadTrace(kTrace, "t.csv", columns, {"Bob's, pod"}, series, error)) << error;
    ASSERT_EQ(series.size(), 1u);
    EXPECT_FALSE(ReadTrace(kTrace, "t.csv", columns, {"KV7"}, series, error));
    EXPECT_EQ(error, "t.csv: no rows of vessel \"KV7\"");

    EXPECT_FALSE(ParsePlotColumns("height,altitude", columns, error));
    EXPECT_NE(error.find("unknown column \"altitude\""), std::string::npos) << error;
    const std::string header(kTrace, std::strchr(kTrace, '\n') + 1);
    EXPECT_FALSE(ReadTrace(header + "0,0,\"KV1,0\n", "bad.csv", columns, {}, series, error));
    EXPECT_EQ(error.rfind("bad.csv:2: ", 0), 0u) << error;
}

// Names and paths reach gnuplot only inside quoted strings, so a name cannot
// end a string and run a command of its own.
TEST(Plot, UserTextsStayInsideGnuplotStrings) {
    std::vector<PlotColumn> columns;
    std::string error;
    ASSERT_TRUE(ParsePlotColumns("height", columns, error));
    PlotSeries s{"x'; system 'touch owned", {0}, {{1}}};
    const std::string script = GnuplotScript(columns, {s}, "out'.svg", "run\nsystem 'ls'", 800, 600);
    EXPECT_NE(script.find("title 'x''; system ''touch owned'"), std::string::npos) << script;
    EXPECT_NE(script.find("set output 'out''.svg'"), std::string::npos) << script;
    EXPECT_NE(script.find("title 'run system ''ls'''"), std::string::npos) << script;
    EXPECT_NE(script.find("set terminal svg noenhanced size 800,600"), std::string::npos) << script;
}

}  // namespace
}  // namespace app

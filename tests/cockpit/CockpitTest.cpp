// The cockpit's key table, the pilot's recording and the plot's reading of a
// trace, without a terminal or gnuplot.
#include <gtest/gtest.h>

#include <curses.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cockpit/Cockpit.h"
#include "cockpit/Pilot.h"
#include "plot/Plot.h"
#include "run/Output.h"
#include "TempFolder.h"

namespace app {
namespace {

// Checks the cockpit from the key press to the plot. Terminal codes become controls or key names
// in script notation, a Pilot runs script lines against a simulation and records them for replay,
// the screen and help are laid out as lines of text, and a trace is read into series and turned
// into a gnuplot script. The tests that fly load a small scenario first, then build the output,
// the run context and the pilot in that order, as each is made from the ones before. Screens are
// checked by searching their joined text, so most of the layout may change freely.
TEST(CockpitKeys, TerminalKeysReachTheVesselWithTheModifiersTheTerminalReports) {
    // The modifiers are worked out from the code itself. An upper-case letter or a shifted sign
    // means shift, and code 7 is Ctrl with the seventh letter, G. Function keys run in blocks of
    // twelve: 23 is 12 + 11, so shift+F11; 36 is 24 + 12, so ctrl+F12; 48 is 36 + 12, so
    // shift+ctrl+F12. Code 49 is past the last block and means nothing.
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
        // A key meant for the vessel must be a name the script parser reads, which keeps the
        // terminal's table and the script language in step. The other controls carry an empty
        // name, which ParseKey would refuse.
        if (m.control == Control::VesselKey) {
            int code = 0;
            std::vector<int> modifiers;
            std::string error;
            EXPECT_TRUE(ParseKey(m.key, code, modifiers, error)) << m.key << ": " << error;
        }
    }
}

// With no environment section the craft stands in the flat world.
const char* const kCraft =
    "BEGIN_SHIPS\n"
    "KV1:KORVAN3\n"
    "  STATUS Landed\n"
    "  RPOS 0 1.2345 0\n"
    "END\n"
    "END_SHIPS\n";

// Binary mode keeps line endings as written, since the recording is compared byte for byte. A file
// that cannot be opened gives an empty string, which then shows up as a mismatch and not as an
// error of its own.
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
    // The note has two lines, and each must get its own # in the file; otherwise the second would
    // be read as a command on replay.
    ASSERT_TRUE(pilot.Record(folder.Path() + "/flight.ksim", "Flown by hand.\nReplay: here", error)) << error;
    // Two calls with no action between them are gathered: 3 + 2 frames become the single line
    // "step 5".
    ASSERT_TRUE(pilot.Step(3, error));
    ASSERT_TRUE(pilot.Step(2, error));
    ASSERT_TRUE(pilot.Do("key G", report, error)) << error;
    // A check that holds reports its result but changes nothing in the flight, so it stays out of
    // the recording.
    ASSERT_TRUE(pilot.Do("expect key-result 1", report, error)) << error;
    EXPECT_EQ(report, "expect key-result holds: 1");
    // This line parses and fails only when run, for want of the vessel, while "key Q+" below
    // already fails to parse. Neither may reach the file, where it would stop the replay.
    EXPECT_FALSE(pilot.Do("thrust KV9 main 1", report, error));
    EXPECT_EQ(error, "thrust: unknown vessel \"KV9\"");
    EXPECT_FALSE(pilot.Do("key Q+", report, error));
    // The action is recorded as it was typed, quotes included, and the level can be read back from
    // the pilot at once.
    ASSERT_TRUE(pilot.Do("thrust \"KV1\" main 0.3", report, error)) << error;
    EXPECT_DOUBLE_EQ(pilot.Level("KV1", "main"), 0.3);
    EXPECT_FALSE(pilot.Do("input \"Ann\"", report, error)) << "no input box is open";
    // No action follows these four frames, so nothing but the end of the recording can bring them
    // out. The file is read after Finish and must close with "step 4".
    ASSERT_TRUE(pilot.Step(4, error));
    ASSERT_TRUE(pilot.Finish(error)) << error;
    // The simulation has run 3 + 2 + 4 = 9 frames, the same number as the recorded steps, 5 + 4.
    // Refused and checking commands advance no frame.
    EXPECT_EQ(sim.Frame(), 9);
    // The step length comes before the first step, because the replay needs the same 0.05 s for
    // its frames to cover the same time.
    EXPECT_EQ(ReadFile(folder.Path() + "/flight.ksim"),
              "# Flown by hand.\n# Replay: here\ndt 0.05\nstep 5\nkey G\nthrust \"KV1\" main 0.3\nstep 4\n");
}

// Each line ends with a newline, so a search can require that a text stands at the end of its
// line.
std::string Text(const std::vector<ScreenLine>& lines) {
    std::string text;
    for (const ScreenLine& l : lines) text += l.text + "\n";
    return text;
}

// The screen is laid out for the terminal: at 80x24 every line fits, the
// HUD message folds whole, the key line is last; a larger terminal gives
// the event log the rows left.
TEST(CockpitScreen, FitsTheTerminalAndFoldsInsteadOfCutting) {
    TempFolder folder("korvan-screen");
    sim::Simulation sim{sim::Options()};
    sim::Error err;
    ASSERT_TRUE(sim.LoadScenarioText("BEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Landed\n  RPOS 0 1.2345 0\n"
                                     "  UMMUCREW Capt-Ann-30-70-70\nEND\nEND_SHIPS\n",
                                     "craft", err))
        << err.message;
    sim.Step();
    Output output(true);
    RunContext ctx{sim, output, folder.Path()};
    Pilot pilot(ctx);
    CockpitState state;
    // Forty events are more than the rows of a 24-line terminal, so the log has to choose; the
    // newest are at the back of the list.
    for (int i = 0; i < 40; ++i) state.events.push_back("t=0.00 event " + std::to_string(i));
    const struct {
        int width, height;
        bool roomy;  // room for every pane; a smaller terminal keeps the top and the key line
    } sizes[] = {{80, 24, true}, {120, 45, true}, {200, 60, true}, {60, 20, false}};
    for (const auto& size : sizes) {
        const std::vector<ScreenLine> lines = CockpitScreen(sim, state, pilot, size.width, size.height);
        ASSERT_LE(lines.size(), static_cast<size_t>(size.height)) << size.width;
        // size() counts bytes, not columns. A character such as ° takes two bytes in UTF-8, so the
        // check is stricter than the terminal for lines that hold one.
        for (const ScreenLine& l : lines) EXPECT_LE(l.text.size(), static_cast<size_t>(size.width)) << l.text;
        const std::string text = Text(lines);
        EXPECT_EQ(lines.front().text.rfind("korvan-sim fly", 0), 0u) << text;
        EXPECT_NE(lines.back().text.find("? help"), std::string::npos) << text;
        // Folded lines go on under their label.
        std::string joined = text;
        // Undoes the folding before the search: a newline and the eight blanks of the indent, nine
        // characters, become one blank. Each pass removes a newline, so the loop ends. Without it
        // a phrase split over two lines would not be found.
        for (size_t at; (at = joined.find("\n        ")) != std::string::npos;) joined.replace(at, 9, " ");
        EXPECT_NE(joined.find("S=info M=add crew"), std::string::npos) << "the HUD line folds whole\n" << text;
        if (!size.roomy) continue;
        EXPECT_NE(text.find("Flat world: altitude 1.23 m"), std::string::npos) << text;
        EXPECT_NE(text.find("Crew: 1 aboard"), std::string::npos) << text;
        EXPECT_NE(text.find("event 39"), std::string::npos) << "the newest event shows\n" << text;
        EXPECT_EQ(lines.size(), static_cast<size_t>(size.height)) << "the key line is at the bottom";
    }
    // Scrolled back, older events show and the heading says how many newer ones wait.
    state.eventScroll = 10;
    // With events 0 to 39 and a scroll of 10, the last one shown is 39 - 10 = 29.
    const std::string scrolled = Text(CockpitScreen(sim, state, pilot, 80, 24));
    EXPECT_NE(scrolled.find("event 29"), std::string::npos) << scrolled;
    EXPECT_EQ(scrolled.find("event 39"), std::string::npos) << scrolled;
    EXPECT_NE(scrolled.find("10 newer"), std::string::npos) << scrolled;
}

// Coming down faster than the class survives is a warning before touchdown;
// a vessel without a module shows no mass, propellant or thrust.
TEST(CockpitScreen, TouchdownWarningAndWhatIsKnownOfAPlainVessel) {
    TempFolder folder("korvan-screen");
    sim::Simulation sim{sim::Options()};
    sim::Error err;
    ASSERT_TRUE(sim.LoadScenarioText("BEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Flying\n  RPOS 0 50 0\n  RVEL 0 -2 0\nEND\n"
                                     "Sat:Relay\n  RPOS 20 50 0\nEND\nEND_SHIPS\n",
                                     "fall", err))
        << err.message;
    Output output(true);
    RunContext ctx{sim, output, folder.Path()};
    Pilot pilot(ctx);
    CockpitState state;
    // The screen is laid out afresh on each call, so the lambda sees velocities set since the last
    // one. Only lines styled as warnings are gathered, and an empty string means there are none.
    auto warnings = [&] {
        std::string found;
        for (const ScreenLine& l : CockpitScreen(sim, state, pilot, 120, 45)) {
            if (l.style == LineStyle::Warning) found += l.text;
        }
        return found;
    };
    EXPECT_EQ(warnings(), "") << "sinking at 2 m/s is within the crash limit of -3 m/s";
    // Set straight to 3.5 m/s downward, past the limit of 3, without a frame being run.
    ASSERT_TRUE(sim.SetVelocity("KV1", sim::Vec3{0, -3.5, 0}, err));
    EXPECT_NE(warnings().find("crash limit -3.0 m/s"), std::string::npos);

    // The relay, 20 m east, drifts toward the craft at 1 m/s.
    ASSERT_TRUE(sim.SetVelocity("Sat", sim::Vec3{-1, -3.5, 0}, err));
    // Both vessels sink at 3.5 m/s, so that part cancels: (-1, -3.5, 0) - (0, -3.5, 0) leaves 1
    // m/s along x, toward the craft. No frame runs after the velocities are set, so the distance
    // is still 20 - 0 = 20 m, and east, along +x, is bearing 90°.
    const std::string ship = Text(CockpitScreen(sim, state, pilot, 120, 45));
    EXPECT_NE(ship.find("Sat: distance 20.0 m, closing at 1.00 m/s, bearing 90.0°"), std::string::npos) << ship;
    // The panes follow the focus, so the same call now describes the relay. Values it does not
    // have must be missing altogether, not shown as zero.
    ASSERT_TRUE(sim.SetFocus("Sat", err));
    const std::string plain = Text(CockpitScreen(sim, state, pilot, 120, 45));
    EXPECT_NE(plain.find("focus Sat (Relay)"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("empty mass"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Thrust set"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Touchdown"), std::string::npos) << plain;
}

// The keypad and the letter layout fly the attitude thrusters; the help
// names the focus class's own keys from its table.
TEST(CockpitKeys, AttitudeKeysAndTheClassKeysInTheHelp) {
    // The second argument switches the keypad from turning to shifting: 8 pitches down without it
    // and moves up with it. A key without a group gives a null pointer, so callers must test for
    // that before using the text.
    EXPECT_STREQ(KeypadGroup('8', false), "pitchdown");
    EXPECT_STREQ(KeypadGroup('2', false), "pitchup");
    EXPECT_STREQ(KeypadGroup('8', true), "up");
    EXPECT_STREQ(KeypadGroup('9', true), "forward");
    EXPECT_EQ(KeypadGroup('5', false), nullptr);
    EXPECT_STREQ(LetterGroup('i'), "pitchdown");
    EXPECT_STREQ(LetterGroup('w'), "forward");
    // G is a key of the vessel's own, so the letter layout leaves it alone.
    EXPECT_EQ(LetterGroup('g'), nullptr);
    EXPECT_EQ(TranslateTerminalKey(KEY_UP).control, Control::Keypad);
    // Keypad digits have codes of their own above kKeypadCodeBase, which keeps them apart from the
    // digits of the main row; '1' there goes to the vessel.
    EXPECT_EQ(TranslateTerminalKey(kKeypadCodeBase + 5).key, "5");
    // The flag turns a coarse change of thrust into a fine one: '+' alone is MainUp. Shifted Page
    // Down does the same for the hover engines.
    EXPECT_EQ(TranslateTerminalKey('+', true).control, Control::MainUpFine);
    EXPECT_EQ(TranslateTerminalKey(KEY_SNEXT).control, Control::HoverDownFine);

    // The sizes are those of an 80x24 and a 120x45 terminal, each less 4 columns and 3 rows.
    for (const auto& size : {std::pair<int, int>{76, 21}, std::pair<int, int>{116, 42}}) {
        const std::vector<std::string> help = HelpOverlay("KORVAN3", size.first, size.second);
        std::string text;
        for (const std::string& l : help) {
            EXPECT_LE(l.size(), static_cast<size_t>(size.first)) << l;
            text += l + "\n";
        }
        EXPECT_LE(help.size(), static_cast<size_t>(size.second));
        // These must show at both sizes, so the help may not drop entries to fit the smaller one.
        // They mix the class's own keys with those of the cockpit.
        for (const char* key : {"Ctrl+F12", "FFDS drive on / off", "eject the selected member", "kp 5",
                                "kill rotation", "Alt+ + -", "hover hold", "Ctrl+C quits"}) {
            EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
        }
    }
    // A class other than KORVAN3 must not be given that one's keys.
    const std::vector<std::string> plain = HelpOverlay("Relay", 116, 42);
    for (const std::string& l : plain) EXPECT_EQ(l.find("Ctrl+F12"), std::string::npos) << l;
}

// Each text would go wrong if written bare: a blank splits it, a quote inside a word is refused,
// #1 starts a comment. QuoteArg must add the quotes and the escapes that Tokenize takes off again.
TEST(Pilot, QuotedArgumentsReadBackAsTyped) {
    for (const std::string text : {"Dana", "O'Neil", "say \"hi\"", "a\\b", "#1"}) {
        std::vector<Token> tokens;
        std::string error;
        ASSERT_TRUE(Tokenize("input " + QuoteArg(text), tokens, error)) << error;
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[1].text, text);
    }
}

// Lists within a cell are separated by semicolons, so the commas still count columns. The second
// vessel has a comma in its quoted name and its last four cells are empty.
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
    // An empty list of vessels selects all of them, in the order in which they first appear in the
    // trace.
    ASSERT_TRUE(ReadTrace(kTrace, "t.csv", columns, {}, series, error)) << error;
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].vessel, "KV1");
    EXPECT_EQ(series[1].vessel, "Bob's, pod");
    EXPECT_EQ(series[0].time, (std::vector<double>{0, 0.5}));
    // Values are indexed by column first, in the order asked for, and then by row.
    EXPECT_EQ(series[0].values[0], (std::vector<double>{1, 2}));      // height
    // Speed is derived, not read: the velocity (3, 4, 0) gives the square root of 9 + 16, which is
    // 5.
    EXPECT_EQ(series[0].values[1], (std::vector<double>{5, 0}));      // speed
    EXPECT_EQ(series[0].values[2], (std::vector<double>{1, 0.9}));    // gear
    EXPECT_EQ(series[0].values[3], (std::vector<double>{0, 0.2}));    // FFDS level
    // The gap is a NaN, so the series keeps one value per time. It needs isnan, as a NaN never
    // compares equal, even to itself.
    EXPECT_TRUE(std::isnan(series[1].values[2][0])) << "a vessel without animations has no gear";

    ASSERT_TRUE(ReadTrace(kTrace, "t.csv", columns, {"Bob's, pod"}, series, error)) << error;
    // The series of the call before are replaced, not added to.
    ASSERT_EQ(series.size(), 1u);
    // A vessel that was asked for but has no rows is an error, not an empty plot.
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
    // The quote in the name would end a single-quoted gnuplot string, and the rest would be taken
    // as a command.
    PlotSeries s{"x'; system 'touch owned", "", "x'; system 'touch owned", {0}, {{1}}};
    const std::string script = GnuplotScript(columns, {s}, "out'.svg", "run\nsystem 'ls'", 800, 600);
    // In a single-quoted gnuplot string a doubled quote stands for one quote, so the whole name
    // stays a title.
    EXPECT_NE(script.find("title 'x''; system ''touch owned'"), std::string::npos) << script;
    EXPECT_NE(script.find("set output 'out''.svg'"), std::string::npos) << script;
    // A line break would end the command, so it becomes a blank. Of the three closing quotes, two
    // are the doubled one from the title and the last ends the string.
    EXPECT_NE(script.find("title 'run system ''ls'''"), std::string::npos) << script;
    // noenhanced makes gnuplot draw characters such as _ and ^ in names as they are, not as
    // markup.
    EXPECT_NE(script.find("set terminal svg noenhanced size 800,600"), std::string::npos) << script;
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A list cut to fit says how many it leaves out; the nearby list's columns
// are labelled.
TEST(CockpitScreen, CutListsSayWhatTheyLeaveOut) {
    TempFolder folder("korvan-screen");
    sim::Simulation sim{sim::Options()};
    sim::Error err;
    std::string scenario = "BEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Landed\n  RPOS 0 1.2345 0\nEND\n";
    // Six relays, 10 to 60 m along x and 50 m up, are more than the list has rows for at either
    // size.
    for (int i = 1; i <= 6; ++i) scenario += "Sat" + std::to_string(i) + ":Relay\n  RPOS " + std::to_string(10 * i) + " 50 0\nEND\n";
    ASSERT_TRUE(sim.LoadScenarioText(scenario + "END_SHIPS\n", "many", err)) << err.message;
    Output output(true);
    RunContext ctx{sim, output, folder.Path()};
    Pilot pilot(ctx);
    CockpitState state;
    const std::string big = Text(CockpitScreen(sim, state, pilot, 120, 45));
    EXPECT_NE(big.find("   name                     class          distance   rel. speed"), std::string::npos) << big;
    // Shown and left out must add up to six: the larger screen lists four relays and the 80x24 one
    // below lists a single relay, hence +5.
    EXPECT_NE(big.find("   +2 more\n"), std::string::npos) << big;
    const std::string small = Text(CockpitScreen(sim, state, pilot, 80, 24));
    EXPECT_NE(small.find("   +5 more\n"), std::string::npos) << small;
}

}  // namespace
}  // namespace app

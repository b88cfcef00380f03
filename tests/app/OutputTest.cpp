// What the runner writes and reads outside the simulation: event lines, the
// trace and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ExitStatus.h"
#include "korvan/Simulation.h"
#include "Options.h"
#include "run/Output.h"

namespace app {
namespace {

// Checks the text that the runner makes and reads: events go through FormatEvent, vessel and
// flight state through TraceRow and the remembering TraceRows, and command-line words through
// ParseCommandLine. Most cases sit in tables that a loop walks, so a new case is usually one more
// table row. MakeEvent and Parse are the shared helpers; Parse folds the outcome of a command line
// into one number. TraceRow, compared with literal text in one test, serves as the reference for
// TraceRows in the next.
sim::Event MakeEvent(double t, const char* kind, const char* vessel, const char* text, int value = 0) {
    sim::Event e;
    e.simTime = t;
    e.frame = 7;
    e.kind = kind;
    e.vessel = vessel;
    e.text = text;
    e.value = value;
    return e;
}

// The kind picks the wording, and the time is rounded to two decimals, so 12.344 gives t=12.34. An
// empty text changes a hud line to "cleared", while an input line still shows it as "". The value
// matters for key, where it is printed, and for input, where 1 reads as accepted and 0 as refused.
// The frame number 7 set by MakeEvent appears in none of the lines.
TEST(FormatEvent, OneReadableLinePerKind) {
    const struct {
        sim::Event event;
        const char* line;
    } cases[] = {
        {MakeEvent(12.344, "hud", "KV1", "EVA OK - Ann left the ship"), "t=12.34 KV1 hud: EVA OK - Ann left the ship"},
        {MakeEvent(1, "hud", "KV1", ""), "t=1.00 KV1 hud cleared"},
        {MakeEvent(0, "debug", "", "UMmu not installed"), "t=0.00 debug: UMmu not installed"},
        {MakeEvent(3, "created", "UMmu_Capt-Ann", "UMmu"), "t=3.00 created UMmu_Capt-Ann (UMmu)"},
        {MakeEvent(3, "deleted", "UMmu_Capt-Ann", ""), "t=3.00 deleted UMmu_Capt-Ann"},
        {MakeEvent(3, "focus", "KV1", ""), "t=3.00 focus on KV1"},
        {MakeEvent(2, "key", "KV1", "G", 1), "t=2.00 KV1 key G: result 1"},
        {MakeEvent(2, "input-box", "KV1", "Name of the new crew member"),
         "t=2.00 KV1 input box \"Name of the new crew member\""},
        {MakeEvent(2, "input", "KV1", "Ann", 1), "t=2.00 KV1 input \"Ann\" accepted"},
        {MakeEvent(2, "input", "KV1", "", 0), "t=2.00 KV1 input \"\" refused"},
        {MakeEvent(2, "escape", "KV1", ""), "t=2.00 KV1 input box closed"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatEvent(c.event), c.line);
}

TEST(Trace, RowsMatchTheHeaderAndPackListsInIndexOrder) {
    sim::VesselInfo info;
    info.name = "KV1";
    info.pos = {1, 2.5, -3};
    info.vel = {0, -0.25, 0};
    info.groundContact = true;
    info.propellantMass = 9999.5;
    info.emptyMass = 8000;
    info.animStates = {0.5, 1};
    info.meshVisible = {true, false, false};
    info.thrusterLevel = {0, 1};
    // The pair 1e-16 and 50000 shows that very small numbers keep an exponent instead of being
    // rounded to 0, while round ones stay plain.
    info.thrusterMax = {1e-16, 50000};
    info.className = "KORVAN3";
    // Flat world: no place on a globe, no orbit (empty fields).
    sim::FlightData flight;
    flight.altitude = 2.5;
    flight.verticalSpeed = -0.25;
    flight.airspeedMagnitude = 0.25;
    flight.heading = M_PI / 2;
    // List entries are joined with semicolons, so a vessel with more animations or thrusters still
    // fills the same number of comma columns. Booleans become 1 and 0, and the heading of π/2
    // comes out as 90.
    const std::string row = TraceRow(0.04, 2, info, flight);
    EXPECT_EQ(row,
              "0.04,2,KV1,1,2.5,-3,0,-0.25,0,1,9999.5,8000,"
              "0.5;1,1;0;0,0;1,1e-16;50000,KORVAN3,,2.5,-0.25,0,0.25,0,,,0,0,90,,,,,,");
    // Counting commas gives the number of columns only while no field holds a quoted comma, which
    // is true of the name KV1 used here.
    auto columns = [](const std::string& s) { return std::count(s.begin(), s.end(), ',') + 1; };
    EXPECT_EQ(columns(row), columns(TraceHeader()));

    // About a body: its name, the place and the orbit, angles in degrees.
    flight.body = "Moon";
    // These flags turn empty fields into numbers: onGlobe fills latitude and longitude, hasOrbit
    // the last six columns. Values left at their default then show as 0, as the longitude does
    // after -45.
    flight.onGlobe = true;
    flight.latitude = -M_PI / 4;
    flight.hasOrbit = true;
    flight.eccentricity = 0.5;
    flight.inclination = M_PI;
    // An infinite height must be written as inf and must not leave its column empty, since an
    // empty field stands for having no orbit.
    flight.apoapsisAltitude = std::numeric_limits<double>::infinity();
    flight.dynamicPressure = 12.5;
    const std::string atBody = TraceRow(0, 0, info, flight);
    EXPECT_NE(atBody.find(",KORVAN3,Moon,2.5,-0.25,0,0.25,12.5,-45,0,0,0,90,0,0.5,180,inf,0,0"), std::string::npos)
        << atBody;

    sim::VesselInfo bare;
    // The name holds both a comma and quotes, so the field is wrapped in quotes and each inner
    // quote is doubled.
    bare.name = "Plain, \"odd\" name";
    const std::string bareRow = TraceRow(0, 0, bare, sim::FlightData());
    EXPECT_NE(bareRow.find(",\"Plain, \"\"odd\"\" name\","), std::string::npos) << bareRow;
    // A vessel without animations, meshes or thrusters has empty packed fields.
    EXPECT_NE(bareRow.find(",,,,,,0,0,0,0,"), std::string::npos) << bareRow;
}

// The writer remembers each place's last row and number texts: any change
// of a shown value, or another vessel at the place, must give a fresh row.
TEST(Trace, RememberedRowsFollowEveryChange) {
    sim::VesselInfo info;
    info.name = "KV1";
    info.pos = {1, 2, 3};
    info.animStates = {0.25, 1};
    info.meshVisible = {true, false};
    info.thrusterLevel = {0, 0.5};
    info.thrusterMax = {200000, 50000};
    struct Change {
        const char* what;
        void (*apply)(sim::VesselInfo&);
    };
    // The changes pile up on one vessel, so each case differs from the one before it by a single
    // value. Negative zero is the subtle one: -0.0 == 0.0 is true in C++, so a plain comparison of
    // the numbers would miss it, yet it has to count as a change. The steps of 1e-7 in position
    // and 1e-9 in rotation likewise rule out comparing with a tolerance.
    const Change changes[] = {
        {"nothing", [](sim::VesselInfo&) {}},
        {"position", [](sim::VesselInfo& i) { i.pos.y = 2.0000001; }},
        {"negative zero", [](sim::VesselInfo& i) { i.vel.x = -0.0; }},
        {"ground", [](sim::VesselInfo& i) { i.groundContact = true; }},
        {"thrust level", [](sim::VesselInfo& i) { i.thrusterLevel[1] = 0.75; }},
        {"thrust limit", [](sim::VesselInfo& i) { i.thrusterMax[0] = 0; }},
        {"animation", [](sim::VesselInfo& i) { i.animStates.push_back(0); }},
        {"mesh", [](sim::VesselInfo& i) { i.meshVisible[1] = true; }},
        {"vessel", [](sim::VesselInfo& i) { i.name = "KV2"; }},
        {"attitude", [](sim::VesselInfo& i) { i.rotation[1] = 1e-9; }},
        {"class", [](sim::VesselInfo& i) { i.className = "UMmu"; }},
    };
    TraceRows rows;
    std::string text;
    long frame = 0;
    sim::FlightData flight;
    for (const Change& c : changes) {
        const sim::VesselInfo before = info;
        c.apply(info);
        ++frame;
        text.clear();
        // The flight data follow the state: a changed state is a new row.
        flight.altitude = info.pos.y;
        // The place stays 0 throughout, even when the name becomes KV2, so a row remembered for a
        // place must not be reused for another vessel that moves into it.
        const bool same = rows.Unchanged(info, 0);
        EXPECT_EQ(same, frame > 1 && std::string(c.what) == "nothing") << c.what;
        if (same) {
            rows.Repeat(text, 0.02 * frame, frame, 0);
        } else {
            rows.Append(text, 0.02 * frame, frame, info, flight, 0);
        }
        // A row of the list is a whole line.
        EXPECT_EQ(text, TraceRow(0.02 * frame, frame, info, flight) + "\n") << c.what;
    }
    // A vessel at a body turns with time alone: never repeated.
    info.body = "Earth";
    text.clear();
    // This row is written from the very state that is asked about next, so the refusal below can
    // come only from the vessel having a body.
    rows.Append(text, 1, 100, info, flight, 0);
    EXPECT_FALSE(rows.Unchanged(info, 0));
}

// A bare whole number counts frames and a trailing "s" makes it seconds; the unit not chosen stays
// 0. That is why "1.5" is refused while "0.5s" is taken. Zero is refused in either unit.
TEST(Trace, EveryTakesFramesOrSeconds) {
    const struct {
        const char* text;
        bool ok;
        long frames;
        double seconds;
    } cases[] = {
        {"10", true, 10, 0}, {"1", true, 1, 0},     {"0.5s", true, 0, 0.5}, {"2s", true, 0, 2},
        {"0", false, 0, 0},  {"-3", false, 0, 0},   {"0s", false, 0, 0},    {"s", false, 0, 0},
        {"1.5", false, 0, 0}, {"ten", false, 0, 0}, {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        TraceEvery every;
        std::string error;
        EXPECT_EQ(ParseTraceEvery(c.text, every, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(every.frames, c.frames) << c.text;
            EXPECT_EQ(every.seconds, c.seconds) << c.text;
        } else {
            // The refused text is quoted in the message, so even the empty argument shows up, as
            // "".
            EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
        }
    }
}

TEST(Csv, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(CsvField("KV1"), "KV1");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"x\""), "\"say \"\"x\"\"\"");
}

// Returns -1 if the command line asks for a run, and otherwise the exit status. Because status
// also starts at -1, a parser that refuses without setting it fails the comparisons with
// kExitError and kExitOk. The list is taken by value, so putting the program name in front leaves
// the caller's list alone. Both streams are captured to keep help and error texts out of the test
// output.
int Parse(std::vector<const char*> args, RunOptions& options, std::string* errors = nullptr) {
    args.insert(args.begin(), "korvan-sim");
    int status = -1;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool run = ParseCommandLine(static_cast<int>(args.size()), args.data(), options, status);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    if (errors) *errors = err;
    return run ? -1 : status;
}

TEST(CommandLine, ReadsEveryOption) {
    RunOptions o;
    ASSERT_EQ(Parse({"run", "a.scn", "--script", "s.ksim", "--root", "r", "--dt", "0.0625", "--hud-height", "1080",
                     "--seed", "42", "--save", "o.scn", "--trace", "t.csv", "--events", "e.jsonl", "--quiet",
                     "--modules", "m"},
                    o),
              -1);
    EXPECT_EQ(o.scenario, "a.scn");
    EXPECT_EQ(o.script, "s.ksim");
    EXPECT_EQ(o.root, "r");
    EXPECT_DOUBLE_EQ(o.dt, 0.0625);
    EXPECT_EQ(o.hudHeight, 1080);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.save, "o.scn");
    EXPECT_EQ(o.trace, "t.csv");
    EXPECT_EQ(o.events, "e.jsonl");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.modulesDir, "m");

    RunOptions d;
    // With no options the defaults must hold: an empty scenario, steps of 0.02 s and a height of
    // 768.
    ASSERT_EQ(Parse({"run"}, d), -1);
    EXPECT_EQ(d.scenario, "");
    EXPECT_DOUBLE_EQ(d.dt, 0.02);
    EXPECT_EQ(d.hudHeight, 768);
    EXPECT_FALSE(d.quiet);

    // Numbers are decimal whatever their leading zeros, and a seed keeps all
    // of its 64 bits.
    RunOptions z;
    // Read as octal, 01000 would be 512 and 010 would be 8. The seed is 2^64 - 1, which neither a
    // signed 64-bit integer nor a double can hold exactly.
    ASSERT_EQ(Parse({"run", "--hud-height", "01000", "--seed", "018446744073709551615", "--dt", "010"}, z), -1);
    EXPECT_EQ(z.hudHeight, 1000);
    EXPECT_EQ(z.seed, 18446744073709551615u);
    EXPECT_DOUBLE_EQ(z.dt, 10);
}

TEST(CommandLine, PathsOfEitherSystemAreNeverOptions) {
    for (const char* path : {"/home/x.scn", "C:\\x.scn", "\\\\server\\share\\x.scn", "/modules"}) {
        RunOptions o;
        // The same path is given once as the positional scenario and twice as the value of an
        // option, because a leading slash could be mistaken for an option in either position.
        ASSERT_EQ(Parse({"run", path, "--script", path, "--modules", path}, o), -1) << path;
        EXPECT_EQ(o.scenario, path);
        EXPECT_EQ(o.script, path);
        EXPECT_EQ(o.modulesDir, path);
    }
}

TEST(CommandLine, HelpEndsWellAndBadUsageWithTwo) {
    // Several entries sit just past a limit: the seed 18446744073709551616 is 2^64, and 16385 is
    // one above the greatest height. The step 4.9e-324 is greater than zero, so a mere test for a
    // positive number would let it through.
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"fly"},
        {"run", "--dt", "0"},
        {"run", "--dt", "fast"},
        {"run", "--hud-height", "-5"},
        {"run", "--seed", "x"},
        {"run", "--bogus"},
        {"run", "a.scn", "b.scn"},
        {"run", "--script"},
        {"run", "--seed", "-5"},
        {"run", "--seed", "18446744073709551616"},
        {"run", "--seed", "99999999999999999999999"},
        {"run", "--seed", "0x10"},
        {"run", "--hud-height", "16385"},
        {"run", "--hud-height", "0x300"},
        {"run", "--dt", "4.9e-324"},
    };
    for (const auto& args : bad) {
        RunOptions o;
        // The empty list has no last element, and calling back() on it would be undefined, hence
        // the separate label.
        EXPECT_EQ(Parse(args, o), kExitError) << (args.empty() ? "(none)" : args.back());
    }
    // Messages say what was wrong in the user's terms.
    const struct {
        std::vector<const char*> args;
        const char* message;
    } told[] = {
        {{"run", "--dt", "-1"}, "--dt: step length must be from 1e-06 s to 10000 s, not -1"},
        {{"run", "--seed", "-5"}, "--seed: N must be a whole number from 0 to 18446744073709551615, not -5"},
        {{"run", "--hud-height", "-5"}, "--hud-height: PIXELS must be a whole number from 1 to 16384, not -5"},
    };
    // The values -1 and -5 start with a dash, yet they must reach the range check as values and
    // not be taken for unknown options.
    for (const auto& t : told) {
        RunOptions o;
        std::string errors;
        EXPECT_EQ(Parse(t.args, o, &errors), kExitError);
        EXPECT_NE(errors.find(t.message), std::string::npos) << errors;
    }
    // Help is asked for both before and after the subcommand. The first list spells out its type
    // so that the loop can deduce the element type for the second.
    for (const std::vector<const char*>& help : {std::vector<const char*>{"--help"}, {"run", "--help"}}) {
        RunOptions o;
        EXPECT_EQ(Parse(help, o), kExitOk);
    }
}

}  // namespace
}  // namespace app

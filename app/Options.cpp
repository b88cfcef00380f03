// The command line of korvan-sim and its help text.
#include "Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <vector>

#include <CLI/CLI.hpp>

#include "ExitStatus.h"
#include "run/JUnitReport.h"
#include "script/Condition.h"
#include "script/Script.h"
#include "Version.h"

namespace app {

namespace {

// Defines the command line of `korvan-sim` with CLI11 and turns it into a RunOptions, or into an
// exit status when there is nothing to run. ParseCommandLine builds the parser, binds the `run`
// options to the caller's struct and then decides what the parse amounted to. The number options
// pass through validators first, which check the user's text and replace it with a plain decimal
// form, and only then does CLI11 convert it into the bound field. CLI11 reports help and usage
// errors by throwing, and ParseOrExit turns both into the program's own exit statuses.
const char* const kDescription =
    "korvan-sim: the headless host of the KORVAN3 vessel module. It loads vessel modules the way the\n"
    "simulator does and flies them frame by frame: in a flat world with uniform gravity, or in orbit\n"
    "about and landed on the bodies of the solar system. A script of commands and expect lines drives\n"
    "and checks a run; the cockpit lets you fly by hand; a run's trace can be drawn as a picture.";

// A raw string, so the help shows these line breaks and columns as typed, and a closing
// parenthesis directly followed by a double quote would end it early. The limits, defaults and
// exit statuses in it are written by hand: a change to the step range, kDefaultRunSeconds or
// ExitStatus has to be repeated here.
const char* const kRunFooter = R"(
Without SCENARIO the built-in default scenario is used (examples/default.scn): the KORVAN3
vessel KV1 resting on the ground with a crew of three. Without --script the runner steps 10 s
of simulation time.

Paths on the command line and in the script's `save` are relative to the folder the runner was
started in; the module's own paths, `expect file`, `expect record` and `file ...` are relative
to the root folder.

Script lines, one command each ('#' starts a comment, "double quotes" group a text, \" is a quote):
  dt SECONDS | step [N] | run SECONDS | focus VESSEL | key [shift+|rshift+|ctrl+|rctrl+]...NAME
  input "TEXT" | escape | thrust VESSEL GROUP LEVEL | thruster VESSEL INDEX LEVEL
  spawn NAME CLASS [X Y Z] | place VESSEL OTHER X Y Z | move VESSEL X Y Z | velocity VESSEL X Y Z
  spin VESSEL X Y Z | dock A B | undock A | delete VESSEL | save FILE
  file write PATH "TEXT" | file remove PATH | file mkdir PATH
  expect hud "TEXT" | hud-at X Y | debug "TEXT" | debug-starts "TEXT" | key-result N
  expect input-box "TITLE" | line VESSEL KEYWORD "VALUE" | no-line VESSEL KEYWORD | lines VESSEL KEYWORD N
  expect vessel NAME [CLASS] | no-vessel NAME | vessels N | focus NAME | ground VESSEL yes|no
  expect anim VESSEL INDEX VALUE | mesh VESSEL INDEX shown|hidden | thruster VESSEL INDEX level|max VALUE
  expect propellant VESSEL KG | empty-mass VESSEL KG | attach VESSEL child|parent ID PX PY PZ DX DY DZ RX RY RZ
  expect offset VESSEL OTHER X Y Z | velocity VESSEL OTHER X Y Z | file PATH exists|absent
  expect record PATH name|mesh|age|pulse|value|weight|reserved|ejected VALUE
  until QUANTITY(VESSEL) OP NUMBER [timeout S]      e.g. until altitude(KV1) < 10 timeout 60
  expect value VESSEL QUANTITY VALUE                 e.g. expect value KV1 vy 0 tol=0.01
  QUANTITY: altitude, vy (vertical speed), hspeed, speed, airspeed, dynamic-pressure, lat, lon, pitch,
  bank, heading, sma, ecc, inc, apoapsis, periapsis, period, propellant, empty-mass, crew, ground,
  or a trace column.
  OP: < <= > >= == !=. An until that times out (default 3600 s) fails the run (exit status 1).
  INDEX (of thruster, anim, mesh) counts from 0: 0 is the first thruster, animation or mesh the
  vessel's class created, in the order it created them.
  Numbers compare with an absolute tolerance of 1e-6; a trailing tol=T sets another.

Output:
  standard output   one line per event ("t=12.34 KV1 hud: ..."), dropped by --quiet, and a summary.
  standard error    failed expectations and errors, as FILE:LINE: message (always shown).
  --events          JSON lines: {"t","frame","kind","vessel","text","value"}; kinds hud, debug,
                    created, deleted, focus, key ("text" the key as pressed, "Shift+E" or "e", and "code"
                    its scan code), input-box, input,
                    escape, expect-failed (with "file", "line", "expected", "found"), error,
                    stopped (the run was stopped from outside).
  --trace           CSV with a header row, one row per vessel per frame (frame 0: the loaded state):
                    time,frame,vessel,x,y,z,vx,vy,vz,ground,propellant_kg,empty_mass_kg,
                    anim_states,meshes_shown,thruster_levels,thruster_max_n,class,body,
                    altitude_m,vspeed_m_s,hspeed_m_s,airspeed_m_s,dynamic_pressure_pa,lat_deg,
                    lon_deg,pitch_deg,bank_deg,heading_deg,sma_m,ecc,inc_deg,apoapsis_alt_m,
                    periapsis_alt_m,period_s
                    The four packed columns hold one value per animation, mesh or thruster,
                    separated by ';' in index order from 0 (meshes: 1 shown, 0 hidden). Heights
                    and vertical speeds are above the ground, or above the mean radius of the
                    body (radial); fields without a meaning (no globe, no orbit) are empty.
  --oem, --czml     the vessels' trajectories, a state per traced frame (as --trace-every thins the
                    trace): CCSDS OEM 2.0 in KVN form, a segment per vessel and reference body, and
                    CZML; vessels in the flat world are left out (docs/live-link.md).
  At the end, one line per vessel: where it is, its height, speed and orbit (not with --quiet).

Limits: dt from 1e-06 to 10000 s, run from 0 to 1e9 s (SECONDS/dt frames, up to a whole frame),
thrust levels from 0 to 1. `file ...` acts inside the root folder only.

Stopped with Ctrl+C, SIGTERM or SIGHUP, a run finishes its frame, keeps the trace and events so
far, writes --save, says what it wrote and exits with 128 + the signal (130 for Ctrl+C).

Exit status: 0 every expectation held, 1 an expectation failed, 2 bad usage, an unreadable file
or a script error, 130/143/129 stopped by SIGINT/SIGTERM/SIGHUP.)";

// The commands besides run, each with its line in the help.
struct CommandSummary {
    // The word typed on the command line; it becomes the subcommand's name and is printed again
    // when the command is refused.
    const char* name;
    // The one-line description shown beside the name in the top-level help.
    const char* summary;
};
// ParseCommandLine loops over this table both to list the commands and to refuse them, so a new
// row needs no further code there. Rows are added to the parser in this order, after `run`.
const CommandSummary kOtherCommands[] = {
    {"fly", "Fly a scenario yourself in a full-screen terminal cockpit, in real time."},
    {"plot", "Draw a trace of a run (run --trace, fly --trace) as a PNG or SVG picture with gnuplot."},
    {"serve", "Fly a scenario live with a local HTTP server: a 3-D view in the browser, state, stream, commands."},
    {"view", "Replay a trace of a run (run --trace) in the browser's 3-D view, with a time slider."},
    {"sweep", "Run many cases of a scenario (a table or a generated dispersion) on every core or on a cluster."},
};

// Largest HUD height accepted, pixels.
constexpr int kMaxHudHeight = 16384;

// The option validators read the text themselves and hand on a canonical
// form, so that CLI11's own conversion never sees a leading zero (which it
// would read as octal) or a number out of range (which it would wrap).

// A step length, said in the option's own terms.
const CLI::Validator kStepLength(
    [](std::string& text) -> std::string {
        // A validator used as a transform may rewrite the text; an empty return means accepted,
        // and anything else is the message CLI11 reports.
        double value = 0;
        if (!ParseNumber(text, value)) return "SECONDS: \"" + text + "\" is not a number";
        std::string error;
        // The range check gets the original text as well as the value, and supplies its own
        // message through `error`.
        if (!CheckStepLength(value, text, error)) return error;
        // Seventeen significant digits are enough for a double to survive the trip through text
        // unchanged: 0.1 becomes 0.10000000000000001, which reads back as the same double. The
        // longest such output, with sign and exponent, fits in 32 characters.
        char canonical[32];
        std::snprintf(canonical, sizeof canonical, "%.17g", value);
        text = canonical;
        return std::string();
    },
    "STEP");

// Decimal digits only: no sign, no base prefix, no blanks.
bool AllDigits(const std::string& text) {
    // Without this test an empty text would pass, since the loop below would find no character to
    // reject.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // Range is not considered here: a digit string of any length passes, so callers still have to
    // deal with overflow.
    return true;
}

// A HUD height: a decimal whole number of pixels within 1..kMaxHudHeight.
const CLI::Validator kHudHeight(
    [](std::string& text) -> std::string {
        // The tests run left to right and stop at the first that fails, so `value` is compared
        // with the range only after ParseInteger has succeeded. Both ends are accepted: 1 and
        // 16384 pass, 0 and 16385 do not.
        long value = 0;
        if (!AllDigits(text) || !ParseInteger(text, value) || value < 1 || value > kMaxHudHeight) {
            return "PIXELS must be a whole number from 1 to " + std::to_string(kMaxHudHeight) + ", not " + text;
        }
        // Writing the number back drops leading zeros: "0768" is read as 768 and handed on as
        // "768".
        text = std::to_string(value);
        return std::string();
    },
    "1.." + std::to_string(kMaxHudHeight));

// A seed: a decimal whole number that fits the generator's 64 bits.
const CLI::Validator kSeed(
    [](std::string& text) -> std::string {
        // Built before any test because both refusals below use the same message, quoting the text
        // as the user typed it.
        const std::string error = "N must be a whole number from 0 to " +
                                  std::to_string(std::numeric_limits<uint64_t>::max()) + ", not " + text;
        // This has to come before strtoull, which would skip leading blanks and accept a minus
        // sign, turning "-1" into the largest 64-bit value instead of failing.
        if (!AllDigits(text)) return error;
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good seed. The return value alone cannot tell: on overflow it is the
        // largest unsigned long long, which is itself a valid seed where that type has 64 bits. So
        // 18446744073709551615 is accepted and 18446744073709551616 is refused through ERANGE.
        errno = 0;
        const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
        // The second comparison matters only on a platform whose unsigned long long is wider than
        // 64 bits.
        if (errno == ERANGE || value > std::numeric_limits<uint64_t>::max()) return error;
        text = std::to_string(value);
        return std::string();
    },
    "UINT64");

// A final value to collect: QUANTITY(VESSEL) of a known quantity.
const CLI::Validator kCollected(
    [](const std::string& text) -> std::string {
        // For "altitude(KV1)" the split gives the quantity "altitude" and the vessel "KV1". Only
        // the quantity is checked against known names; no scenario is loaded at this point, so the
        // vessel's name cannot be looked up. The text itself is left unchanged.
        std::string quantity, vessel;
        if (!SplitCollect(text, quantity, vessel)) return "\"" + text + "\" is not QUANTITY(VESSEL)";
        if (!IsQuantity(quantity)) return "\"" + quantity + "\" is not a quantity (see run --help)";
        return std::string();
    },
    "QUANTITY(VESSEL)");

}  // namespace

// CLI11 keeps references to the fields of `options`, so the struct must outlive the parse. The
// defaults shown in the help are captured during this call; a caller wanting other defaults must
// set the fields before calling.
void AddNumberOptions(CLI::App& app, RunOptions& options) {
    app.add_option("--dt", options.dt, "Step length in seconds (1e-06 to 10000).")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->transform(kStepLength);
    app.add_option("--hud-height", options.hudHeight, "HUD height in pixels (width: 4/3 of it).")
        ->type_name("PIXELS")
        ->capture_default_str()
        ->transform(kHudHeight);
    app.add_option("--seed", options.seed, "Seed of the host's random generator.")
        ->type_name("N")
        ->capture_default_str()
        ->transform(kSeed);
}

// `exitStatus` is written only when the result is false. `options` may already be partly filled in
// that case, because CLI11 stores values as part of the parse.
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& options, int& exitStatus) {
    CLI::App app{kDescription, "korvan-sim"};
    // Options begin with '-' on every system: "/home/x.scn" is a path, not a
    // Windows-style option (subcommands take this over when added).
    app.allow_windows_style_options(false);
    // At most one command, but none is also allowed: `--version` works alone, and a missing
    // command gets the message at the end of this function rather than CLI11's own.
    app.require_subcommand(0, 1);
    bool version = false;
    app.add_flag("--version", version,
                 "Print the versions of korvan-sim and of the KORVAN3 module, and the git commit of the build.");
    app.footer("\nEach command has its own --help, e.g. `korvan-sim run --help` for the script commands and the\n"
               "output formats. Without arguments, `korvan-sim run` flies the built-in default scenario for 10 s.");
    CLI::App* run = app.add_subcommand("run", "Run a scenario, driven by a script of commands and expect lines.");
    run->footer(kRunFooter);
    // A name without a leading dash makes this a positional argument. Like the other paths of
    // `run`, it is stored as typed; Run later resolves it against the starting folder, before or
    // after entering the root folder.
    run->add_option("SCENARIO", options.scenario, "Scenario file (default: the built-in default scenario).")
        ->type_name("FILE");
    run->add_option("--script", options.script, "Script of commands and expectations; '-' reads standard input, running each line as it comes.")
        ->type_name("FILE.ksim");
    run->add_option("--root", options.root,
                    "Working folder of the simulator, used as it is (default: a fresh temporary folder with "
                    "the crew add-on installed, removed at exit).")
        ->type_name("DIR");
    AddNumberOptions(*run, options);
    run->add_option("--save", options.save, "Write the scenario to FILE at the end of the run.")->type_name("FILE");
    run->add_option("--trace", options.trace, "Write a CSV row per vessel per frame to FILE.")->type_name("FILE.csv");
    run->add_option("--oem", options.oem,
                    "Write the vessels' states at every traced frame as a CCSDS OEM 2.0 file (KVN: EME2000 about the "
                    "Earth, ICRF about other bodies, km and km/s, TT).")
        ->type_name("FILE.oem");
    run->add_option("--czml", options.czml,
                    "Write the same as a CZML document for Cesium (sampled positions in the Earth's inertial frame, UTC).")
        ->type_name("FILE.czml");
    run->add_option("--events", options.events, "Write one JSON object per event to FILE.")
        ->type_name("FILE.jsonl");
    run->add_flag("--quiet", options.quiet, "Print no event lines (failures and errors still show).");
    // Stored as plain text with no validator attached, as is `--trace-every` below, so this parser
    // reports no syntax error for either.
    run->add_option("--until", options.until,
                    "End the run once CONDITION holds, checked after every frame, e.g. \"altitude(KV1) < 10\" "
                    "(frames run on after the script until it does; \"... timeout S\" gives up after S s of "
                    "simulation time, default 3600, with exit status 1).")
        ->type_name("CONDITION");
    run->add_option("--trace-every", options.traceEvery,
                    "Write the trace's rows every N frames, or every S seconds of simulation time with \"Ss\" "
                    "(e.g. 10 or 0.5s; the first frame always).")
        ->type_name("N|Ss");
    run->add_option("--junit", options.junit,
                    "Write the expectations as JUnit XML to FILE: a test case per expect line, a failure naming "
                    "the script line and what was found.")
        ->type_name("FILE.xml");
    run->add_flag("--junit-unflushed", options.junitUnflushed,
                  "Put the JUnit report in place without waiting for the disk: for a caller that flushes it "
                  "itself, as sweep does (it is still written whole, in one step).");
    // Bound to a vector, so several values can be given; the check runs on each one separately. It
    // is a check rather than a transform because the text is kept as written.
    run->add_option("--collect", options.collect,
                    "Final values to keep in the JUnit report as properties, e.g. \"altitude(KV1)\" \"crew(KV1)\".")
        ->type_name("QUANTITY(VESSEL)")
        ->check(kCollected);
    run->add_option("--modules", options.modulesDir,
                    "Folder holding the vessel modules (<CLASS>.so, on Windows <CLASS>.dll; default: the one "
                    "installed with korvan-sim, or modules/ of the build it was built in).")
        ->type_name("DIR");

    // fly and plot are taken before this parser sees the command line;
    // here they are listed for the help, and refused by builds without them.
    std::vector<CLI::App*> others;
    for (const CommandSummary& command : kOtherCommands) {
        CLI::App* other = app.add_subcommand(command.name, command.summary);
        // Together with prefix_command, this lets the arguments after the name go unparsed. `fly
        // --some-option` then reaches the refusal below instead of failing as an unknown option.
        other->allow_extras();
        other->prefix_command();
        others.push_back(other);
    }

    // `version` and the parsed() states are filled by this call, so the decisions below must
    // follow it.
    if (!ParseOrExit(app, argc, argv, exitStatus)) return false;
    // Tested before the commands, since `korvan-sim --version` names none and would otherwise end
    // in the "a command is needed" error.
    if (version) {
        exitStatus = PrintVersion(std::string());
        return false;
    }
    for (CLI::App* other : others) {
        if (other->parsed()) {
            std::cerr << "korvan-sim " << other->get_name()
                      << ": not part of this build (it needs a POSIX terminal and process start; the Windows build goes "
                         "without them)\n";
            exitStatus = kExitError;
            return false;
        }
    }
    // Reached with no command at all, which the parser allows; the result is a usage error with
    // status 2.
    if (!run->parsed()) {
        std::cerr << "korvan-sim: a command is needed: run, fly, plot, serve or view\n"
                     "Run with --help for more information.\n";
        exitStatus = kExitError;
        return false;
    }
    return true;
}

// Only CLI11's parse errors are caught; other exceptions pass to the caller. On success
// `exitStatus` is left as it was.
bool ParseOrExit(CLI::App& app, int argc, const char* const* argv, int& exitStatus) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Prints the help text or the error message. Its return value is not used because the
        // status is worked out on the next line.
        app.exit(e);
        // A request for help is thrown too, with code 0, and becomes kExitOk. CLI11's various
        // error codes all collapse to kExitError: a value refused by a validator carries 105 and
        // ends the program with 2, which keeps it apart from 1, a failed expectation.
        exitStatus = e.get_exit_code() == 0 ? kExitOk : kExitError;
        return false;
    }
    return true;
}

}  // namespace app

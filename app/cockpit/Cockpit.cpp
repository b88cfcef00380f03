// korvan-sim fly: the cockpit on the terminal. It steps the simulation in
// real time (paused, or x1 to x10000) and turns keys into the runner's own
// script lines, which a recording keeps with the frames between them.
#include "cockpit/Cockpit.h"

#include <langinfo.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "ExitStatus.h"
#include "TextFormat.h"
#include "Options.h"
#include "run/Session.h"
#include "serve/Serve.h"
#include "StopSignals.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEscape = 27;
constexpr int kDelete = 127;
constexpr int kCtrlC = 3;
constexpr int kCtrlH = 8;
// How long the terminal library waits for the rest of an escape sequence, ms.
constexpr int kEscapeDelayMs = 25;
// Longest wait for a key between two frames, ms; also the wait while paused.
constexpr int kMaxWaitMs = 50;
// Shortest time between two drawings of the screen, s (about 60 a second).
constexpr double kDrawInterval = 1.0 / 60;
// Wall time the simulation may fall behind before the backlog is dropped, s:
// a slow frame makes the flight slower, never a burst of catching up.
constexpr double kMaxBacklog = 0.25;
// Longest text typed into a dialog or the command line.
constexpr size_t kMaxTyped = 200;
// The last line of the help overlay.
const char* const kHelpClose = "Esc or ? closes this help (other keys wait until it is closed)";
// Colour pair of warnings.
constexpr short kWarningColour = 1;
// Wall time over which the rate reached is measured, s.
constexpr double kRateInterval = 1.0;
// Frames run between looks at the clock, and the wall time they may take
// in one turn of the loop before the rest is dropped, s.
constexpr long kStepChunk = 64;
constexpr double kMaxStepWall = 0.04;
// Wall time between two forecasts of the coast ahead, s.
constexpr double kForecastInterval = 1.0;
// Event lines one press of [ or ] scrolls.
constexpr size_t kScrollLines = 5;
// Levels closer than this are the same.
constexpr double kLevelEpsilon = 1e-9;
// The numeric keypad's keys in application mode, in the order of kKeypadKeys.
const char* const kKeypadSequences[] = {"Op", "Oq", "Or", "Os", "Ot", "Ou",
                                        "Ov", "Ow", "Ox", "Oy", "Oo", "Oj",
                                        "Om", "Ok", "OM", "On"};

// Autopilot levels are set to this resolution: fine enough to steer
// smoothly, coarse enough that a level held does not change every frame.
constexpr double kAutopilotLevelStep = 0.001;
// The rotation groups an attitude hold flies.
const char* const kRotationGroups[] = {"pitchup", "pitchdown", "yawleft", "yawright", "bankleft", "bankright"};

const char* OppositeGroup(const std::string& group) {
    static const char* const kPairs[][2] = {{"pitchup", "pitchdown"}, {"yawleft", "yawright"}, {"bankleft", "bankright"},
                                            {"up", "down"},           {"left", "right"},       {"forward", "back"}};
    for (const auto& pair : kPairs) {
        if (group == pair[0]) return pair[1];
        if (group == pair[1]) return pair[0];
    }
    return nullptr;
}

struct FlyOptions {
    RunOptions run;
    std::string record;
    std::string pacing = "simulator";
    bool serve = false;  // a live server beside the cockpit
    ServerOptions server;
};

bool ParseFlyCommandLine(int argc, const char* const* argv, FlyOptions& options, int& exitStatus) {
    CLI::App app{"korvan-sim fly: fly a scenario yourself in a full-screen terminal cockpit, in real time.",
                 "korvan-sim fly"};
    RunOptions& run = options.run;
    app.add_option("SCENARIO", run.scenario, "Scenario file (default: the built-in default scenario).")
        ->type_name("FILE");
    app.add_option("--record", options.record,
                   "Write what you do as a korvan-sim script; `korvan-sim run SCENARIO --script FILE` replays it.")
        ->type_name("FILE.ksim");
    app.add_option("--root", run.root, "Working folder of the simulator (default: a fresh temporary folder).")
        ->type_name("DIR");
    AddNumberOptions(app, run);
    app.add_option("--save", run.save, "Write the scenario to FILE when you quit.")->type_name("FILE");
    app.add_option("--trace", run.trace, "Write a CSV row per vessel per frame (for korvan-sim plot).")
        ->type_name("FILE.csv");
    app.add_option("--trace-every", run.traceEvery,
                   "Write the trace's rows every N frames, or every S seconds of simulation time with \"Ss\".")
        ->type_name("N|Ss");
    app.add_option("--events", run.events, "Write one JSON object per event.")->type_name("FILE.jsonl");
    app.add_option("--modules", run.modulesDir, "Folder holding the vessel modules.")->type_name("DIR");
    app.add_option("--pacing", options.pacing,
                   "simulator: 50 frames a second, each frame's step the wall time since the last one times the time "
                   "acceleration (as the simulator flies); fixed: the run's step kept, more frames a second at higher "
                   "acceleration (exact, repeatable flights). Either recording replays with run --script.")
        ->check(CLI::IsMember({"simulator", "fixed"}))
        ->type_name("simulator|fixed");
    app.add_flag("--serve", options.serve,
                 "Serve the flight live beside the cockpit, as korvan-sim serve does (its URL shows in the status line).");
    app.add_option("--port", options.server.port, kPortHelp)->type_name("PORT");
    app.add_option("--listen", options.server.listen, kListenHelp)->type_name("ADDR");
    std::string footer = "\n";
    for (const std::string& line : KeyHelpText()) footer += line + "\n";
    app.footer(footer);
    return ParseOrExit(app, argc, argv, exitStatus);
}

// The terminal in the cockpit's mode for as long as it lives.
class Terminal {
public:
    Terminal() {
        // The user's locale, before the library starts: it decides how text
        // beyond ASCII reaches the terminal.
        std::setlocale(LC_ALL, "");
        unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        initscr();
        raw();
        noecho();
        keypad(stdscr, TRUE);
        set_escdelay(kEscapeDelayMs);
        curs_set(0);
        // The numeric keypad in application mode sends ESC O and a letter,
        // p..y for 0..9; the terminal library names few of them.
        for (size_t i = 0; i < sizeof kKeypadSequences / sizeof kKeypadSequences[0]; ++i) {
            define_key(kKeypadSequences[i], kKeypadCodeBase + static_cast<int>(i));
        }
        if (has_colors()) {
            start_color();
            use_default_colors();
            init_pair(kWarningColour, COLOR_WHITE, COLOR_RED);
        }
    }
    ~Terminal() { endwin(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whether the locale's characters reach beyond ASCII (UTF-8).
    bool Unicode() const { return unicode_; }

private:
    bool unicode_ = false;
};

// Puts a line of UTF-8 text at a row, at most `columns` wide, as wide
// characters; a text that is not valid in the locale goes as bytes.
void PutLine(int row, int column, const std::string& text, int columns) {
    std::wstring wide(text.size() + 1, L'\0');
    const size_t n = std::mbstowcs(wide.data(), text.c_str(), wide.size());
    if (n == static_cast<size_t>(-1)) {
        mvaddnstr(row, column, text.c_str(), columns);
        return;
    }
    wide.resize(n);
    mvaddnwstr(row, column, wide.c_str(), columns);
}

// What is being typed into a dialog.
struct TypedLine {
    std::string text;
};

// Attitude thrusters fired by a key until a frame.
struct Pulse {
    std::string group;
    long endFrame = 0;
};

class Cockpit {
public:
    Cockpit(Session& session, Pilot& pilot, FramePacing pacing)
        : sim_(session.Sim()), ctx_(session.Context()), pilot_(pilot), pacing_(pacing) {}

    void SetAsciiOnly(bool ascii) { state_.asciiOnly = ascii; }

    void OnEvent(const sim::Event& e) { NoteEvent(state_, e); }
    // Requests of a live server, carried out between frames.
    void Serve(LiveLink& link, const std::string& url) {
        link_ = &link;
        state_.status = "serving on " + url;
    }

    // Flies until the pilot quits; false with `error` when a frame could not
    // be run.
    bool Fly(std::string& error) {
        Clock::time_point last = Clock::now();
        Clock::time_point lastDraw = last - std::chrono::seconds(1);
        Clock::time_point rateSince = last;
        double rateSimSince = sim_.SimTime();
        double owed = 0;  // frames due (fixed pacing)
        Clock::time_point lastFrame = last;  // simulator pacing
        bool changed = true;
        // A stop request from outside (a kill, a closed terminal) ends the
        // flight as quitting does, after the frame under way.
        while (!quit_ && platform::StopRequest() == 0) {
            if (link_) ServeRequests(changed);
            const double frameTime = pacing_ == FramePacing::Simulator ? 1.0 / kFrameRate : sim_.Dt() / state_.acceleration;
            const double due = pacing_ == FramePacing::Simulator
                                   ? 1 - std::chrono::duration<double>(Clock::now() - lastFrame).count() * kFrameRate
                                   : 1 - owed;
            const int waitMs = state_.paused ? kMaxWaitMs
                                             : std::max(1, std::min(kMaxWaitMs, static_cast<int>(due * frameTime * 1000)));
            timeout(waitMs);
            for (int ch = getch(); ch != ERR && !quit_; ch = getch()) {
                HandleKey(ch);
                changed = true;
                timeout(0);
            }
            const Clock::time_point now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
            if (state_.paused || quit_) {
                lastFrame = now;  // the pause is not flown
            } else if (pacing_ == FramePacing::Simulator) {
                const double sinceFrame = std::chrono::duration<double>(now - lastFrame).count();
                if (sinceFrame * kFrameRate >= 1) {
                    lastFrame = now;
                    if (!pilot_.SetStep(PacedStep(sinceFrame, state_.acceleration), error)) return false;
                    long run = 0;
                    if (!Advance(1, now, run, error)) return false;
                    changed = true;
                }
            } else {
                owed = std::min(owed + elapsed / frameTime, kMaxBacklog / frameTime + 1);
                const long frames = static_cast<long>(owed);
                owed -= static_cast<double>(frames);
                if (frames > 0) {
                    long run = 0;
                    if (!Advance(frames, now, run, error)) return false;
                    // Frames that did not fit are dropped: the flight runs
                    // slower, never in a burst of catching up.
                    if (run < frames) owed = 0;
                    changed = true;
                }
            }
            const double rateWall = std::chrono::duration<double>(now - rateSince).count();
            if (rateWall >= kRateInterval) {
                state_.rateReached = state_.paused ? 0 : (sim_.SimTime() - rateSimSince) / rateWall;
                rateSince = now;
                rateSimSince = sim_.SimTime();
            }
            if (ForecastDue(now)) {
                UpdateForecast(sim_, state_.forecast);
                lastForecast_ = now;
                changed = true;
            }
            if (changed && std::chrono::duration<double>(now - lastDraw).count() >= kDrawInterval) {
                Draw();
                lastDraw = now;
                changed = false;
            }
        }
        return true;
    }

private:
    // The forecast is worked out again when the focus or its reference body
    // changed, else once a second of wall time while the flight runs.
    bool ForecastDue(Clock::time_point now) const {
        const ForecastReading& f = state_.forecast;
        sim::VesselInfo info;
        if (f.vessel != sim_.Focus() || (sim_.Info(f.vessel, info) && info.body != f.body)) return true;
        return f.simTime != sim_.SimTime() &&
               std::chrono::duration<double>(now - lastForecast_).count() >= kForecastInterval;
    }

    void ServeRequests(bool& changed) {
        Pacing pacing{state_.paused, state_.acceleration, state_.rateReached};
        const long frame = sim_.Frame();
        link_->Service(pilot_, ctx_, pacing);
        changed = changed || frame != sim_.Frame() || pacing.paused != state_.paused ||
                  pacing.acceleration != state_.acceleration;
        state_.paused = pacing.paused;
        state_.acceleration = pacing.acceleration;
        if (link_->QuitAsked()) quit_ = true;
    }

    // Runs up to `frames` frames, ending attitude pulses at their frames and
    // steering the autopilots frame by frame, for at most kMaxStepWall of
    // wall time from `start`. `run`: the frames run.
    bool Advance(long frames, Clock::time_point start, long& run, std::string& error) {
        run = 0;
        while (run < frames) {
            long n = std::min(frames - run, kStepChunk);
            if (AutopilotEngaged() || (link_ && link_->WantsEveryFrame())) n = 1;
            for (const Pulse& p : pulses_) n = std::max(1L, std::min(n, p.endFrame - sim_.Frame()));
            if (!pilot_.Step(n, error)) return false;
            run += n;
            if (link_) link_->AfterFrame(sim_);
            EndPulses();
            if (AutopilotEngaged()) SteerAutopilots();
            if (std::chrono::duration<double>(Clock::now() - start).count() > kMaxStepWall) break;
        }
        return true;
    }

    void EndPulses() {
        for (size_t i = 0; i < pulses_.size();) {
            if (pulses_[i].endFrame <= sim_.Frame()) {
                SetLevel(pulseVessel_, pulses_[i].group.c_str(), 0);
                pulses_.erase(pulses_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }

    // Fires a group for kAttitudePulse, or longer while its key repeats; the
    // opposite group stops.
    void FirePulse(const char* group) {
        const std::string focus = sim_.Focus();
        if (focus.empty()) return;
        // A hand on the attitude keys takes over from the attitude autopilot.
        if (state_.attitudeHold != AttitudeHold::None) Engage(AttitudeHold::None);
        if (pulseVessel_ != focus) CutPulses();
        pulseVessel_ = focus;
        const long end = sim_.Frame() + std::max(1L, std::lround(kAttitudePulse / sim_.Dt()));
        for (Pulse& p : pulses_) {
            if (p.group == group) {
                p.endFrame = end;
                return;
            }
        }
        const char* opposite = OppositeGroup(group);
        for (size_t i = 0; i < pulses_.size(); ++i) {
            if (opposite && pulses_[i].group == opposite) {
                SetLevel(focus, opposite, 0);
                pulses_.erase(pulses_.begin() + static_cast<long>(i));
                break;
            }
        }
        SetLevel(focus, group, 1);
        pulses_.push_back(Pulse{group, end});
    }

    void CutPulses() {
        for (const Pulse& p : pulses_) SetLevel(pulseVessel_, p.group.c_str(), 0);
        pulses_.clear();
    }

    bool AutopilotEngaged() const {
        return state_.attitudeHold != AttitudeHold::None || state_.hover.hold != HoverHold::None;
    }

    // One frame of the autopilots: the attitude hold through the rotation
    // groups, the hover hold through the hover engines.
    void SteerAutopilots() {
        sim::VesselInfo info;
        sim::FlightData flight;
        const std::string focus = sim_.Focus();
        if (!sim_.Info(focus, info) || !sim_.Flight(focus, flight)) return;
        if (state_.attitudeHold != AttitudeHold::None) {
            bool still = false;
            for (const GroupLevel& g : SteerAttitude(state_.attitudeHold, info, sim_.Dt(), attitude_, still)) {
                SetAutopilotLevel(focus, g.group, g.level);
            }
            if (still) {
                Engage(AttitudeHold::None);
                state_.status = "kill-rotation: " + focus + " no longer turns";
            }
        }
        if (state_.hover.hold != HoverHold::None) {
            SetAutopilotLevel(focus, "hover", SteerHover(state_.hover, flight, sim_.Dt()));
        }
    }

    void SetAutopilotLevel(const std::string& vessel, const char* group, double level) {
        level = std::round(std::max(0.0, std::min(1.0, level)) / kAutopilotLevelStep) * kAutopilotLevelStep;
        if (std::fabs(pilot_.Level(vessel, group) - level) <= kLevelEpsilon) return;
        char value[32];
        std::snprintf(value, sizeof value, "%g", level);
        // Frame by frame: the status line keeps what the pilot did last.
        std::string report, error;
        if (!pilot_.Do("thrust " + QuoteArg(vessel) + " " + group + " " + value, report, error)) {
            state_.status = "error: " + error;
        }
    }

    // Engages an attitude hold (the one engaged already: disengages it).
    void Engage(AttitudeHold hold) {
        const std::string focus = sim_.Focus();
        if (hold == state_.attitudeHold) hold = AttitudeHold::None;
        if (hold != AttitudeHold::None) CutPulses();
        state_.attitudeHold = hold;
        attitude_.primed = false;
        if (hold == AttitudeHold::None) {
            for (const char* group : kRotationGroups) SetAutopilotLevel(focus, group, 0);
        }
        state_.status = hold == AttitudeHold::None ? "attitude autopilot off"
                                                   : std::string("attitude autopilot: ") + AttitudeHoldName(hold);
    }

    // Engages a hover hold on the vertical speed or the altitude of now.
    void EngageHover(HoverHold hold) {
        sim::FlightData flight;
        const std::string focus = sim_.Focus();
        if (hold == state_.hover.hold || !sim_.Flight(focus, flight)) {
            state_.hover.hold = HoverHold::None;
            state_.status = "hover hold off";
            return;
        }
        state_.hover.hold = hold;
        state_.hover.target = hold == HoverHold::Altitude ? flight.altitude : 0;
        state_.hover.integral = pilot_.Level(focus, "hover");
        state_.status = hold == HoverHold::Altitude ? FormatText("hover hold: altitude %.1f m", state_.hover.target)
                                                    : "hover hold: vertical speed 0.0 m/s";
    }

    // PgUp/PgDn while the hover hold flies: its target moves.
    void StepHoverTarget(bool up, bool fine) {
        const double step = (state_.hover.hold == HoverHold::Altitude ? kHoverAltitudeStep : kHoverSpeedStep) *
                            (fine ? 0.1 : 1.0);
        state_.hover.target += up ? step : -step;
        state_.status = state_.hover.hold == HoverHold::Altitude
                            ? FormatText("hover hold: altitude %.1f m", state_.hover.target)
                            : FormatText("hover hold: vertical speed %.1f m/s", state_.hover.target);
    }

    void SetLevelIfChanged(const std::string& vessel, const char* group, double level) {
        if (std::fabs(pilot_.Level(vessel, group) - std::round(level * 100) / 100) > kLevelEpsilon) {
            SetLevel(vessel, group, level);
        }
    }

    void Do(const std::string& line) {
        std::string report, error;
        if (!pilot_.Do(line, report, error)) {
            state_.status = "error: " + error;
        } else {
            state_.status = report.empty() ? line : report;
        }
    }

    // After Esc: alone it is the Esc key; with one key after it at once, it
    // is Alt with that key (`alt` set, `ch` that key); followed by more, it
    // began a sequence the terminal library did not name, which is dropped
    // whole rather than sent as Esc. False when nothing is left to handle.
    bool ReadEscape(int& ch, bool& alt) {
        timeout(0);
        const int next = getch();
        if (next == ERR) return true;
        int more = getch();
        if (more == ERR) {
            ch = next;
            alt = true;
            return true;
        }
        while (more != ERR) more = getch();
        state_.status = "a key sequence this terminal does not name was ignored";
        return false;
    }

    // Typing into the command line or a dialog. True when the line is done
    // (Enter); Esc closes it with `cancelled`.
    bool Edit(std::string& typed, int ch, bool& cancelled) {
        cancelled = false;
        if (ch == '\n' || ch == '\r' || ch == KEY_ENTER) return true;
        if (ch == kEscape) {
            int key = ch;
            bool alt = false;
            if (ReadEscape(key, alt) && !alt) cancelled = true;
            return false;
        }
        if (ch == kDelete || ch == KEY_BACKSPACE || ch == kCtrlH) {
            if (!typed.empty()) typed.pop_back();
            return false;
        }
        if (ch >= ' ' && ch < 256 && ch != kDelete && typed.size() < kMaxTyped) typed += static_cast<char>(ch);
        return false;
    }

    void HandleKey(int ch) {
        if (ch == kCtrlC) {
            quit_ = true;
            return;
        }
        if (ch == KEY_RESIZE) return;
        bool cancelled = false;
        if (state_.promptOpen) {
            if (Edit(state_.prompt, ch, cancelled)) {
                const std::string line = state_.prompt;
                state_.promptOpen = false;
                state_.prompt.clear();
                Do(line);
            } else if (cancelled) {
                state_.promptOpen = false;
                state_.prompt.clear();
            }
            return;
        }
        if (!sim_.InputBoxTitle().empty()) {
            if (Edit(answer_.text, ch, cancelled)) {
                const std::string text = answer_.text;
                answer_ = TypedLine();
                Do("input " + QuoteArg(text));
            } else if (cancelled) {
                answer_ = TypedLine();
                Do("escape");
            }
            return;
        }
        bool alt = false;
        if (ch == kEscape && !ReadEscape(ch, alt)) return;
        // The help overlay takes every key while it is open: a key meant to
        // close it never reaches the vessel (Esc there would eject a member).
        if (state_.help) {
            if ((ch == kEscape && !alt) || ch == '?') {
                state_.help = false;
            } else {
                state_.status = "the help is open: Esc or ? closes it";
            }
            return;
        }
        if (state_.rcsLetters && !alt && ch >= 'a' && ch <= 'z') {
            if (ch == kKillRotationLetter) {
                ToggleKillRotation();
            } else if (const char* group = LetterGroup(static_cast<char>(ch))) {
                FirePulse(group);
            } else {
                state_.status = "letters fly the attitude thrusters (` gives them back to the vessel)";
            }
            return;
        }
        const KeyMeaning m = TranslateTerminalKey(ch, alt);
        const std::string focus = sim_.Focus();
        switch (m.control) {
        case Control::None:
            state_.status = "that key is neither the vessel's nor the cockpit's (? shows the keys)";
            return;
        case Control::VesselKey:
            Do("key " + m.key);
            return;
        case Control::Quit:
            quit_ = true;
            return;
        case Control::Pause:
            state_.paused = !state_.paused;
            return;
        case Control::Faster:
        case Control::Slower:
            ChangeAcceleration(m.control == Control::Faster);
            return;
        case Control::NextFocus:
        case Control::PreviousFocus:
            MoveFocus(m.control == Control::NextFocus ? 1 : -1);
            return;
        case Control::MainUp:
        case Control::MainDown:
        case Control::MainUpFine:
        case Control::MainDownFine: {
            const double step = m.control == Control::MainUp || m.control == Control::MainDown ? kThrustStep
                                                                                                : kFineThrustStep;
            StepMainRetro(focus, m.control == Control::MainUp || m.control == Control::MainUpFine ? step : -step);
            return;
        }
        case Control::HoverUp:
        case Control::HoverDown:
        case Control::HoverUpFine:
        case Control::HoverDownFine: {
            const double step = m.control == Control::HoverUp || m.control == Control::HoverDown ? kThrustStep
                                                                                                  : kFineThrustStep;
            const bool up = m.control == Control::HoverUp || m.control == Control::HoverUpFine;
            if (state_.hover.hold != HoverHold::None) {
                StepHoverTarget(up, step == kFineThrustStep);
                return;
            }
            SetLevel(focus, "hover", pilot_.Level(focus, "hover") + (up ? step : -step));
            return;
        }
        case Control::CutEngines:
            state_.hover.hold = HoverHold::None;
            for (const char* group : {"main", "retro", "hover"}) SetLevel(focus, group, 0);
            return;
        case Control::Keypad:
            Keypad(m.key.empty() ? ' ' : m.key[0]);
            return;
        case Control::NextTarget:
            NextTarget();
            return;
        case Control::OlderEvents:
            state_.eventScroll = std::min(state_.eventScroll + kScrollLines, state_.events.size());
            return;
        case Control::NewerEvents:
            state_.eventScroll = state_.eventScroll > kScrollLines ? state_.eventScroll - kScrollLines : 0;
            return;
        case Control::RcsLetters:
            state_.rcsLetters = !state_.rcsLetters;
            state_.status = state_.rcsLetters ? "letters fly the attitude thrusters: i k j l u o rotate, w s a d r f "
                                                "translate, h kill-rotation (` gives them back)"
                                              : "letters go to the vessel again";
            return;
        case Control::Prompt:
            state_.promptOpen = true;
            return;
        case Control::Autopilot:
            if (m.key == "v" || m.key == "a") {
                EngageHover(m.key == "v" ? HoverHold::VerticalSpeed : HoverHold::Altitude);
            } else {
                Engage(AutopilotOfKey(m.key.empty() ? ' ' : m.key[0]));
            }
            return;
        case Control::Help:
            state_.help = true;
            return;
        }
    }

    void Keypad(char key) {
        if (key == '/') {
            state_.translation = !state_.translation;
            state_.status = state_.translation ? "keypad: translation" : "keypad: rotation";
            return;
        }
        if (key == '5') {
            ToggleKillRotation();
            return;
        }
        if (const char* group = KeypadGroup(key, state_.translation)) {
            FirePulse(group);
        } else {
            state_.status = std::string("keypad ") + key + " has no thrusters (? shows the keys)";
        }
    }

    void ToggleKillRotation() { Engage(AttitudeHold::KillRotation); }

    // The next of TargetChoices after the target now (the first without
    // one); a vessel picked is the nearby list's selection too.
    void NextTarget() {
        const std::vector<Target> choices = TargetChoices(sim_, sim_.Focus());
        if (choices.empty()) {
            state_.status = "nothing to aim for: no other vessel, no body";
            return;
        }
        size_t at = 0;
        while (at < choices.size() &&
               (choices[at].name != state_.target.name || choices[at].body != state_.target.body)) {
            ++at;
        }
        state_.target = choices[at >= choices.size() ? 0 : (at + 1) % choices.size()];
        if (!state_.target.body) state_.selectedNearby = state_.target.name;
        state_.status = std::string("target: ") + state_.target.name + (state_.target.body ? " (body)" : " (vessel)");
    }

    void ChangeAcceleration(bool faster) {
        const int count = static_cast<int>(sizeof kAccelerations / sizeof kAccelerations[0]);
        int i = 0;
        while (i < count - 1 && kAccelerations[i] != state_.acceleration) ++i;
        i = faster ? std::min(count - 1, i + 1) : std::max(0, i - 1);
        state_.acceleration = kAccelerations[i];
        state_.rateReached = 0;
    }

    void MoveFocus(int direction) {
        const std::vector<std::string> names = sim_.VesselNames();
        if (names.empty()) return;
        size_t at = 0;
        while (at < names.size() && names[at] != sim_.Focus()) ++at;
        const size_t n = names.size();
        const size_t next = at == n ? 0 : (at + n + static_cast<size_t>(direction + static_cast<int>(n))) % n;
        CutPulses();
        if (state_.attitudeHold != AttitudeHold::None) Engage(AttitudeHold::None);
        state_.hover.hold = HoverHold::None;
        Do("focus " + QuoteArg(names[next]));
        state_.selectedNearby.clear();
    }

    // One axis for main and retro, as a throttle: up takes retro back
    // before it opens the main engines, down the reverse.
    void StepMainRetro(const std::string& vessel, double delta) {
        const double retro = pilot_.Level(vessel, "retro");
        const double main = pilot_.Level(vessel, "main");
        if (delta > 0 ? retro > 0 : main <= 0) {
            SetLevel(vessel, "retro", retro - delta);
        } else {
            SetLevel(vessel, "main", main + delta);
        }
    }

    void SetLevel(const std::string& vessel, const char* group, double level) {
        // Whole percent: repeated steps stay on round levels.
        level = std::round(std::max(0.0, std::min(1.0, level)) * 100) / 100;
        char value[32];
        std::snprintf(value, sizeof value, "%g", level);
        Do("thrust " + QuoteArg(vessel) + " " + group + " " + value);
    }

    void DrawBox(int top, int left, const std::vector<std::string>& lines) {
        size_t width = 0;
        for (const std::string& l : lines) width = std::max(width, l.size());
        const std::string border = "+" + std::string(width + 2, '-') + "+";
        PutLine(top, left, border, COLS - left);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string row = "| " + lines[i] + std::string(width - lines[i].size(), ' ') + " |";
            PutLine(top + 1 + static_cast<int>(i), left, row, COLS - left);
        }
        PutLine(top + 1 + static_cast<int>(lines.size()), left, border, COLS - left);
    }

    void Draw() {
        NoteFrame(state_, sim_);
        erase();
        const std::vector<ScreenLine> lines = CockpitScreen(sim_, state_, pilot_, COLS, LINES);
        for (size_t i = 0; i < lines.size(); ++i) {
            const int attributes = lines[i].style == LineStyle::Bold      ? A_BOLD
                                   : lines[i].style == LineStyle::Warning ? (has_colors() ? COLOR_PAIR(kWarningColour) | A_BOLD : A_REVERSE)
                                                                          : A_NORMAL;
            attron(attributes);
            PutLine(static_cast<int>(i), 0, lines[i].text, COLS);
            attroff(attributes);
        }
        const std::string title = sim_.InputBoxTitle();
        if (!title.empty()) {
            const std::vector<std::string> box = {title, "", "> " + answer_.text + "_", "",
                                                  "Enter: send the answer   Esc: close the box"};
            DrawBox(std::max(0, LINES / 2 - 4), std::min(4, std::max(0, COLS - 60)), box);
        }
        if (state_.help) {
            // The frame takes two columns and two rows on each side.
            std::vector<std::string> box = HelpOverlay(sim_.Focus().empty() ? std::string() : FocusClass(),
                                                       std::max(1, COLS - 4), std::max(1, LINES - 3));
            box.push_back(kHelpClose);
            DrawBox(0, 0, box);
        }
        refresh();
    }

    std::string FocusClass() const {
        sim::VesselInfo info;
        return sim_.Info(sim_.Focus(), info) ? info.className : std::string();
    }

    sim::Simulation& sim_;
    RunContext& ctx_;
    Pilot& pilot_;
    FramePacing pacing_;
    LiveLink* link_ = nullptr;
    CockpitState state_;
    TypedLine answer_;
    std::vector<Pulse> pulses_;
    std::string pulseVessel_;
    AttitudeState attitude_;
    Clock::time_point lastForecast_;
    bool quit_ = false;
};

std::string RecordingHeader(const FlyOptions& options) {
    std::string replay = "korvan-sim run";
    if (!options.run.scenario.empty()) replay += " " + options.run.scenario;
    replay += " --script " + options.record;
    if (!options.run.root.empty()) replay += " --root " + options.run.root;
    if (options.run.seed != 1) replay += " --seed " + std::to_string(options.run.seed);
    return "Flown by hand with korvan-sim fly" +
           std::string(options.run.scenario.empty() ? " on the default scenario" : " on " + options.run.scenario) +
           ".\nReplay: " + replay +
           (options.run.root.empty() ? "" : "\n(with the root folder as it was before this flight)");
}

int Fly(const FlyOptions& options) {
    std::error_code ec;
    const std::string startDir = std::filesystem::current_path(ec).string();
    if (ec) {
        std::cerr << "korvan-sim fly: cannot tell the current folder: " << ec.message() << '\n';
        return kExitError;
    }
    Session session(startDir, true);
    std::string error;
    if (!session.Open(options.run, error)) {
        std::cerr << "korvan-sim fly: " << error << '\n';
        return kExitError;
    }
    Pilot pilot(session.Context());
    if (!options.record.empty() &&
        !pilot.Record(FromStartDir(startDir, options.record), RecordingHeader(options), error)) {
        std::cerr << "korvan-sim fly: " << error << '\n';
        return kExitError;
    }
    Cockpit cockpit(session, pilot, options.pacing == "fixed" ? FramePacing::Fixed : FramePacing::Simulator);
    Output& output = session.Out();
    LiveServer server;
    if (options.serve) {
        if (!CheckServerOptions(options.server, error) || !server.Start(options.server, "korvan-sim fly", error)) {
            std::cerr << "korvan-sim fly: " << error << '\n';
            return kExitError;
        }
        cockpit.Serve(server.Link(), server.Url());
    }
    // Every event as the output wrote it (keys named, crashes added).
    output.SetListener([&](const sim::Event& e) {
        cockpit.OnEvent(e);
        if (options.serve) server.Link().OnEvent(e);
    });
    bool flown = false;
    {
        Terminal terminal;
        cockpit.SetAsciiOnly(!terminal.Unicode());
        flown = cockpit.Fly(error);
    }
    server.Stop();
    sim::Simulation& sim = session.Sim();
    int status = flown ? kExitOk : kExitError;
    if (!flown) std::cerr << "korvan-sim fly: " << error << '\n';
    const int stopSignal = platform::StopRequest();
    if (stopSignal != 0) {
        char when[96];
        std::snprintf(when, sizeof when, " at t=%.2f s, frame %ld (the frame under way was finished)", sim.SimTime(),
                      sim.Frame());
        output.Stopped(std::string("stopped by ") + platform::StopRequestName(stopSignal) + when, sim.SimTime(),
                       sim.Frame());
        status = platform::StopExitStatus(stopSignal);
    }
    sim::Error err;
    if (!options.run.save.empty() && !sim.SaveScenarioFile(FromStartDir(startDir, options.run.save), err)) {
        std::cerr << "korvan-sim fly: cannot save the scenario to " << options.run.save << ": " << err.message << '\n';
        status = kExitError;
    }
    if (!pilot.Finish(error)) {
        std::cerr << "korvan-sim fly: " << error << '\n';
        status = kExitError;
    }
    if (!output.Finish(error)) {
        std::cerr << "korvan-sim fly: " << error << '\n';
        status = kExitError;
    }
    char summary[128];
    std::snprintf(summary, sizeof summary, "korvan-sim fly: %ld frames, t=%.2f s", sim.Frame(), sim.SimTime());
    std::cout << summary << std::endl;
    // What was written, on leaving as on a stop.
    std::string kept;
    auto add = [&kept](const std::string& path, const std::string& what) {
        if (!path.empty()) kept += (kept.empty() ? "" : ", ") + what + " " + path;
    };
    add(options.run.save, "the scenario");
    add(options.run.trace, "the trace");
    add(options.run.events, "the events");
    add(options.record, "the recording");
    if (status == kExitOk || (stopSignal != 0 && status == platform::StopExitStatus(stopSignal))) {
        (stopSignal != 0 ? std::cerr : std::cout)
            << "korvan-sim fly: " << (kept.empty() ? "no files were asked for" : "wrote " + kept) << std::endl;
    }
    return status;
}

}  // namespace

double PacedStep(double wallSeconds, int acceleration) {
    const double wall = std::min(wallSeconds, kLongestFrameWall);
    const double ms = std::max(1.0, std::round(wall * 1000));
    return ms * acceleration / 1000;
}

int FlyMain(int argc, const char* const* argv) {
    FlyOptions options;
    int exitStatus = kExitOk;
    if (!ParseFlyCommandLine(argc - 1, argv + 1, options, exitStatus)) return exitStatus;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::cerr << "korvan-sim fly: the cockpit needs a terminal, and standard input or output is not one.\n"
                     "To drive a run from a program or a file, use korvan-sim run --script FILE (or - for standard "
                     "input).\n";
        return kExitError;
    }
    // Before the terminal library starts: it leaves alone the signals that
    // already have a handler.
    platform::CatchStopRequests();
    try {
        return Fly(options);
    } catch (const std::exception& e) {
        std::cerr << "korvan-sim fly: stopped on an unexpected error: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace app

// korvan-sim fly: the cockpit on the terminal. It steps the simulation in
// real time (paused, x1, x10 or x100) and turns keys into the runner's own
// script lines, which a recording keeps with the frames between them.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <curses.h>
#include <iostream>

#include <CLI/CLI.hpp>

#include "Cockpit.h"
#include "Options.h"
#include "Session.h"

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

struct FlyOptions {
    RunOptions run;
    std::string record;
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
    app.add_option("--events", run.events, "Write one JSON object per event.")->type_name("FILE.jsonl");
    app.add_option("--modules", run.modulesDir, "Folder holding the vessel modules.")->type_name("DIR");
    std::string footer = "\nKeys:\n";
    for (const std::string& line : KeyHelp(true)) footer += "  " + line + "\n";
    app.footer(footer);
    return ParseOrExit(app, argc, argv, exitStatus);
}

// The terminal in the cockpit's mode for as long as it lives.
class Terminal {
public:
    Terminal() {
        initscr();
        raw();
        noecho();
        keypad(stdscr, TRUE);
        set_escdelay(kEscapeDelayMs);
        curs_set(0);
    }
    ~Terminal() { endwin(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
};

// What is being typed at the bottom of the screen or into a dialog.
struct TypedLine {
    bool open = false;
    std::string text;
};

class Cockpit {
public:
    Cockpit(Session& session, Pilot& pilot) : sim_(session.Sim()), pilot_(pilot) {}

    void OnEvent(const sim::Event& e) { NoteEvent(state_, e); }

    // Flies until the pilot quits; false with `error` when a frame could not
    // be run.
    bool Fly(std::string& error) {
        Clock::time_point last = Clock::now();
        Clock::time_point lastDraw = last - std::chrono::seconds(1);
        double owed = 0;  // frames due
        bool changed = true;
        while (!quit_) {
            const double frameTime = sim_.Dt() / state_.acceleration;
            const int waitMs = state_.paused ? kMaxWaitMs
                                             : std::max(1, std::min(kMaxWaitMs, static_cast<int>((1 - owed) * frameTime * 1000)));
            timeout(waitMs);
            for (int ch = getch(); ch != ERR && !quit_; ch = getch()) {
                HandleKey(ch);
                changed = true;
                timeout(0);
            }
            const Clock::time_point now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
            if (!state_.paused && !quit_) {
                owed = std::min(owed + elapsed / frameTime, kMaxBacklog / frameTime + 1);
                const long frames = static_cast<long>(owed);
                owed -= static_cast<double>(frames);
                if (frames > 0) {
                    if (!pilot_.Step(frames, error)) return false;
                    changed = true;
                }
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
    void Do(const std::string& line) {
        std::string report, error;
        if (!pilot_.Do(line, report, error)) {
            state_.status = "error: " + error;
        } else {
            state_.status = report.empty() ? line : report;
        }
    }

    // After Esc: alone it is the Esc key; followed at once by more, it began
    // a sequence the terminal library did not name (Alt+key, a key of an
    // unknown terminal), which is dropped whole rather than sent as Esc.
    bool LoneEscape() {
        timeout(0);
        int next = getch();
        if (next == ERR) return true;
        while (next != ERR) next = getch();
        state_.status = "a key sequence this terminal does not name was ignored";
        return false;
    }

    // Typing into the command line or a dialog. True when the line is done
    // (Enter); Esc closes it with `cancelled`.
    bool Edit(TypedLine& typed, int ch, bool& cancelled) {
        cancelled = false;
        if (ch == '\n' || ch == '\r' || ch == KEY_ENTER) return true;
        if (ch == kEscape) {
            if (LoneEscape()) cancelled = true;
            return false;
        }
        if (ch == kDelete || ch == KEY_BACKSPACE || ch == kCtrlH) {
            if (!typed.text.empty()) typed.text.pop_back();
            return false;
        }
        if (ch >= ' ' && ch < 256 && ch != kDelete && typed.text.size() < kMaxTyped) {
            typed.text += static_cast<char>(ch);
        }
        return false;
    }

    void HandleKey(int ch) {
        if (ch == kCtrlC) {
            quit_ = true;
            return;
        }
        if (ch == KEY_RESIZE) return;
        bool cancelled = false;
        if (prompt_.open) {
            if (Edit(prompt_, ch, cancelled)) {
                const std::string line = prompt_.text;
                prompt_ = TypedLine();
                Do(line);
            } else if (cancelled) {
                prompt_ = TypedLine();
            }
            return;
        }
        if (!sim_.InputBoxTitle().empty()) {
            if (Edit(answer_, ch, cancelled)) {
                const std::string text = answer_.text;
                answer_ = TypedLine();
                Do("input " + QuoteArg(text));
            } else if (cancelled) {
                answer_ = TypedLine();
                Do("escape");
            }
            return;
        }
        if (ch == kEscape && !LoneEscape()) return;
        const KeyMeaning m = TranslateTerminalKey(ch);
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
            StepMainRetro(focus, m.control == Control::MainUp ? kThrustStep : -kThrustStep);
            return;
        case Control::HoverUp:
        case Control::HoverDown:
            SetLevel(focus, "hover", pilot_.Level(focus, "hover") + (m.control == Control::HoverUp ? kThrustStep : -kThrustStep));
            return;
        case Control::CutEngines:
            for (const char* group : {"main", "retro", "hover"}) SetLevel(focus, group, 0);
            return;
        case Control::Prompt:
            prompt_.open = true;
            return;
        case Control::Help:
            state_.help = !state_.help;
            return;
        }
    }

    void ChangeAcceleration(bool faster) {
        const int count = static_cast<int>(sizeof kAccelerations / sizeof kAccelerations[0]);
        int i = 0;
        while (i < count - 1 && kAccelerations[i] != state_.acceleration) ++i;
        i = faster ? std::min(count - 1, i + 1) : std::max(0, i - 1);
        state_.acceleration = kAccelerations[i];
    }

    void MoveFocus(int direction) {
        const std::vector<std::string> names = sim_.VesselNames();
        if (names.empty()) return;
        size_t at = 0;
        while (at < names.size() && names[at] != sim_.Focus()) ++at;
        const size_t n = names.size();
        const size_t next = at == n ? 0 : (at + n + static_cast<size_t>(direction + static_cast<int>(n))) % n;
        Do("focus " + QuoteArg(names[next]));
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
        // Whole percent: repeated steps of 0.1 stay on round levels.
        level = std::round(std::max(0.0, std::min(1.0, level)) * 100) / 100;
        char value[32];
        std::snprintf(value, sizeof value, "%g", level);
        Do("thrust " + QuoteArg(vessel) + " " + group + " " + value);
    }

    void DrawBox(int top, int left, const std::vector<std::string>& lines) {
        size_t width = 0;
        for (const std::string& l : lines) width = std::max(width, l.size());
        const std::string border = "+" + std::string(width + 2, '-') + "+";
        mvaddnstr(top, left, border.c_str(), COLS - left);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string row = "| " + lines[i] + std::string(width - lines[i].size(), ' ') + " |";
            mvaddnstr(top + 1 + static_cast<int>(i), left, row.c_str(), COLS - left);
        }
        mvaddnstr(top + 1 + static_cast<int>(lines.size()), left, border.c_str(), COLS - left);
    }

    void Draw() {
        NoteFrame(state_, sim_);
        erase();
        const std::vector<std::string> help = KeyHelp(false);
        const int bottom = LINES - static_cast<int>(help.size()) - 1;
        const std::vector<std::string> lines = CockpitScreen(sim_, state_, pilot_, COLS);
        for (size_t i = 0; i < lines.size() && static_cast<int>(i) < bottom; ++i) {
            if (i == 1) attron(A_BOLD);
            mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), COLS);
            if (i == 1) attroff(A_BOLD);
        }
        if (prompt_.open) mvaddnstr(bottom, 0, (":" + prompt_.text + "_").c_str(), COLS);
        for (size_t i = 0; i < help.size(); ++i) mvaddnstr(bottom + 1 + static_cast<int>(i), 0, help[i].c_str(), COLS);
        const std::string title = sim_.InputBoxTitle();
        if (!title.empty()) {
            const std::vector<std::string> box = {title, "", "> " + answer_.text + "_", "",
                                                  "Enter: send the answer   Esc: close the box"};
            DrawBox(std::max(0, LINES / 2 - 4), 4, box);
        }
        if (state_.help) DrawBox(2, 2, KeyHelp(true));
        refresh();
    }

    sim::Simulation& sim_;
    Pilot& pilot_;
    CockpitState state_;
    TypedLine prompt_, answer_;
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
    Cockpit cockpit(session, pilot);
    Output& output = session.Out();
    session.Sim().SetEventSink([&](const sim::Event& e) {
        output.Event(e);
        cockpit.OnEvent(e);
    });
    bool flown = false;
    {
        Terminal terminal;
        flown = cockpit.Fly(error);
    }
    sim::Simulation& sim = session.Sim();
    int status = flown ? kExitOk : kExitError;
    if (!flown) std::cerr << "korvan-sim fly: " << error << '\n';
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
    std::cout << summary << (options.record.empty() ? "" : "; recorded in " + options.record) << std::endl;
    return status;
}

}  // namespace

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
    try {
        return Fly(options);
    } catch (const std::exception& e) {
        std::cerr << "korvan-sim fly: stopped on an unexpected error: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace app

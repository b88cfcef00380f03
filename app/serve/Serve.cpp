// korvan-sim serve: the simulation's loop, paced as in the cockpit, with
// the server's requests carried out between frames.
#include "serve/Serve.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "ExitStatus.h"
#include "Options.h"
#include "ReadFile.h"
#include "StopSignals.h"
#include "run/Output.h"
#include "run/Session.h"
#include "script/Commands.h"
#include "script/Expectations.h"

namespace app {

namespace {

using Clock = LinkClock;

// Longest wait between two looks at the requests, s; also the wait while paused.
constexpr double kMaxWait = 0.05;
// Wall time the simulation may fall behind before the backlog is dropped, s:
// a slow frame makes the flight slower, never a burst of catching up.
constexpr double kMaxBacklog = 0.25;
// Frames run between looks at the clock, and the wall time they may take in
// one turn of the loop, s.
constexpr long kStepChunk = 64;
// The clock is read after a chunk has run, so one turn of the loop can go past this by the length
// of its last chunk.
constexpr double kMaxStepWall = 0.04;
// Wall time over which the rate reached is measured, s.
constexpr double kRateInterval = 1.0;

struct ServeOptions {
    RunOptions run;
    ServerOptions server;
    bool paused = false;
};

// Each option is bound by reference to a field of options, so one left out of the command line
// keeps the field's default. False means the command ends here, and the caller returns exitStatus.
bool ParseServeCommandLine(int argc, const char* const* argv, ServeOptions& options, int& exitStatus) {
    CLI::App app{"korvan-sim serve: fly a scenario live, in real time, with a local HTTP server: a 3-D view in "
                 "the browser, the state as JSON, a stream, commands and waits.",
                 "korvan-sim serve"};
    RunOptions& run = options.run;
    app.add_option("SCENARIO", run.scenario, "Scenario file (default: the built-in default scenario).")
        ->type_name("FILE");
    app.add_option("--script", run.script, "Script run before the simulation goes live (as korvan-sim run runs it).")
        ->type_name("FILE.ksim");
    app.add_option("--port", options.server.port, kPortHelp)->type_name("PORT");
    app.add_option("--listen", options.server.listen, kListenHelp)->type_name("ADDR");
    app.add_flag("--paused", options.paused, "Start paused (a client resumes it: the command resume).");
    app.add_option("--root", run.root, "Working folder of the simulator (default: a fresh temporary folder).")
        ->type_name("DIR");
    AddNumberOptions(app, run);
    app.add_option("--save", run.save, "Write the scenario to FILE at the end.")->type_name("FILE");
    app.add_option("--trace", run.trace, "Write a CSV row per vessel per frame to FILE.")->type_name("FILE.csv");
    app.add_option("--trace-every", run.traceEvery,
                   "Write the trace's rows every N frames, or every S seconds of simulation time with \"Ss\".")
        ->type_name("N|Ss");
    app.add_option("--events", run.events, "Write one JSON object per event.")->type_name("FILE.jsonl");
    app.add_flag("--quiet", run.quiet, "Print no event lines.");
    app.add_option("--modules", run.modulesDir, "Folder holding the vessel modules.")->type_name("DIR");
    app.footer(R"(
At start the first line of standard output is the URL to open, with the token every request needs:
  http://127.0.0.1:PORT/?token=TOKEN
The API (token as ?token=TOKEN or "Authorization: Bearer TOKEN"; docs/live-link.md):
  GET  /api/state            every vessel, the bodies, the focus, HUD, time and pacing, as JSON
  GET  /api/stream?rate=HZ   Server-Sent Events: "state" (as /api/state) and "event" messages
  POST /api/command          one script line as the body (key G, thrust KV1 main 0.5, save x.scn...),
                             or pause, resume, accel N|faster|slower, quit
  POST /api/until?wait=S     a condition as the body, e.g. "altitude(KV1) > 100 timeout 60";
                             answered once it holds
Ctrl-C (or the command quit) ends the run; --save, --trace and --events are written then.)");
    return ParseOrExit(app, argc, argv, exitStatus);
}

// The script's lines, run before the simulation goes live.
bool RunScript(const ServeOptions& options, Session& session, int& failed, std::string& error) {
    if (options.run.script.empty()) return true;
    std::string text, reason;
    if (!platform::ReadWholeFile(FromStartDir(session.StartDir(), options.run.script), text, reason)) {
        error = "cannot read the script " + options.run.script + ": " + reason;
        return false;
    }
    std::vector<Command> commands;
    ScriptError scriptError;
    // The whole text is parsed before the first command runs, so a syntax error on the last line
    // still leaves the simulation as it was opened.
    if (!ParseScript(text, options.run.script, commands, scriptError)) {
        error = scriptError.Format();
        return false;
    }
    RunContext& ctx = session.Context();
    for (const Command& command : commands) {
        // Expectations are checked at their place in the script, against the state the commands
        // before them left. One that does not hold is counted and reported but does not stop the
        // script; Serve turns the count into the exit status.
        if (IsExpectation(command.op)) {
            const ExpectResult result = CheckExpectation(command, ctx);
            if (!result.held) {
                ++failed;
                session.Out().ExpectFailed(command, result.expected, result.found, ctx.sim.SimTime(), ctx.sim.Frame());
            }
            continue;
        }
        if (!ExecuteCommand(command, ctx, error)) {
            // The command's own message is read into the new text before error is overwritten, so
            // the caller gets the file, the line, the command's name and the reason together.
            error = ScriptError{command.file, command.line, command.name + ": " + error}.Format();
            return false;
        }
    }
    return true;
}

// Runs frames in real time (times the acceleration) until a client says
// quit or the user interrupts; between frames the link's requests.
bool Fly(Session& session, Pilot& pilot, LiveLink& link, Pacing& pacing, std::string& error) {
    sim::Simulation& sim = session.Sim();
    RunContext& ctx = session.Context();
    Clock::time_point last = Clock::now();
    Clock::time_point rateSince = last;
    double rateSimSince = sim.SimTime();
    double owed = 0;  // frames due
    // Both ways of ending are looked at once a turn, so the frames of the turn under way are
    // finished first. Either one returns true; false is kept for a step that failed.
    while (platform::StopRequest() == 0 && !link.QuitAsked()) {
        link.Service(pilot, ctx, pacing);
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        // Wall time one frame should take, worked out anew after the requests were served so that
        // a changed acceleration counts from this turn on. With a step of 0.02 s and acceleration
        // 10 it is 0.002 s. The acceleration must be above zero.
        const double frameTime = sim.Dt() / pacing.acceleration;
        if (pacing.paused) {
            // Since last moves on during a pause too, clearing the debt here means that resuming
            // does not run frames for the time spent paused.
            owed = 0;
        } else {
            // The fraction of a frame left over is carried to the next turn, so the pace stays
            // right on average. With frames of 0.02 s and 0.05 s gone by, 2.5 are due: two run and
            // 0.5 stays owed. The cap is then 0.25 / 0.02 + 1 = 13.5 frames; the added 1 lets a
            // frame longer than the backlog limit still come due.
            owed = std::min(owed + elapsed / frameTime, kMaxBacklog / frameTime + 1);
            const long frames = static_cast<long>(owed);
            owed -= static_cast<double>(frames);
            long run = 0;
            while (run < frames) {
                // While the link wants every frame, the pilot steps one at a time so that
                // AfterFrame sees each of them. Otherwise 126 frames due run as chunks of 64 and
                // 62. The question is asked again before each chunk.
                const long n = link.WantsEveryFrame() ? 1 : std::min(frames - run, kStepChunk);
                if (!pilot.Step(n, error)) return false;
                run += n;
                link.AfterFrame(sim);
                // Checked after the step, so at least one chunk runs whenever a frame is due and
                // the flight moves on even when a chunk takes longer than the limit.
                if (std::chrono::duration<double>(Clock::now() - now).count() > kMaxStepWall) break;
            }
            // Frames that did not fit are dropped.
            if (run < frames) owed = 0;
        }
        const double rateWall = std::chrono::duration<double>(now - rateSince).count();
        if (rateWall >= kRateInterval) {
            // Simulated seconds per wall second since the last measurement: 8 s flown in 1 s gives
            // 8, even if the acceleration asked for is 10. A pause at the moment of measuring
            // gives 0.
            pacing.rateReached = pacing.paused ? 0 : (sim.SimTime() - rateSimSince) / rateWall;
            rateSince = now;
            rateSimSince = sim.SimTime();
        }
        // Here owed is from 0 up to but not including 1, so the wait is the time until the next
        // whole frame is due. With 0.5 owed and frames of 0.02 s that is 0.01 s.
        const double wait = pacing.paused ? kMaxWait : std::min(kMaxWait, (1 - owed) * frameTime);
        link.WaitForWork(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait)));
    }
    return true;
}

int Serve(const ServeOptions& options) {
    std::error_code ec;
    // Taken before the session opens, since relative paths on the command line are resolved
    // against the folder the command was started in.
    const std::string startDir = std::filesystem::current_path(ec).string();
    if (ec) {
        std::cerr << "korvan-sim serve: cannot tell the current folder: " << ec.message() << '\n';
        return kExitError;
    }
    std::string error;
    if (!CheckServerOptions(options.server, error)) {
        std::cerr << "korvan-sim serve: " << error << '\n';
        return kExitError;
    }
    Session session(startDir, options.run.quiet);
    if (!session.Open(options.run, error)) {
        std::cerr << "korvan-sim serve: " << error << '\n';
        return kExitError;
    }
    LiveServer server;
    Output& output = session.Out();
    // Every event as the output wrote it (keys named, crashes added).
    output.SetListener([&](const sim::Event& e) { server.Link().OnEvent(e); });
    int failed = 0;
    // The script runs before the server starts, so the URL is printed once the scripted state is
    // reached. The listener is already set by then, so events the output hands on during the
    // script reach the link as well.
    if (!RunScript(options, session, failed, error)) {
        output.Error(error, session.Sim().SimTime(), session.Sim().Frame());
        output.Finish(error);
        return kExitError;
    }
    if (!server.Start(options.server, "korvan-sim serve", error)) {
        std::cerr << "korvan-sim serve: " << error << '\n';
        return kExitError;
    }
    Pilot pilot(session.Context());
    Pacing pacing;
    pacing.paused = options.paused;
    const bool flown = Fly(session, pilot, server.Link(), pacing, error);
    // Stopped before the scenario is saved and the output finished, so that the server's work ends
    // ahead of the closing steps.
    server.Stop();
    sim::Simulation& sim = session.Sim();
    // Expectations that failed in the script do not keep the flight from running, but they show in
    // the exit status. A failed step outranks them, and so does a failure to save or to finish the
    // output below.
    int status = flown ? (failed > 0 ? kExitExpectFailed : kExitOk) : kExitError;
    if (!flown) std::cerr << "korvan-sim serve: " << error << '\n';
    sim::Error err;
    // Tried after a failed flight too, so the state reached is still written when --save was
    // given.
    if (!options.run.save.empty() && !sim.SaveScenarioFile(FromStartDir(startDir, options.run.save), err)) {
        std::cerr << "korvan-sim serve: cannot save the scenario to " << options.run.save << ": " << err.message << '\n';
        status = kExitError;
    }
    if (!output.Finish(error)) {
        std::cerr << "korvan-sim serve: " << error << '\n';
        status = kExitError;
    }
    output.FinalState(sim);
    return status;
}

}  // namespace

bool LiveServer::Start(const ServerOptions& options, const std::string& where, std::string& error) {
    server_ = std::make_unique<WebServer>(options, source_);
    if (!server_->Start(error)) return false;
    // Set once the server has started, so Url() is empty until then.
    url_ = server_->Url();
    // The URL alone on the first line, for programs that start the server.
    std::cout << url_ << std::endl;
    std::cerr << where << ": serving on " << url_ << " (Ctrl-C ends it)" << std::endl;
    return true;
}

int ServeMain(int argc, const char* const* argv) {
    ServeOptions options;
    int exitStatus = kExitOk;
    // Dropping the program's name puts "serve" in the place of argv[0], which the parser does not
    // take for an argument.
    if (!ParseServeCommandLine(argc - 1, argv + 1, options, exitStatus)) return exitStatus;
    // Ctrl-C (or a kill) is how a server is ended: it ends the loop after
    // the frame under way, and the files asked for are written.
    platform::CatchStopRequests();
    try {
        return Serve(options);
    } catch (const std::exception& e) {
        std::cerr << "korvan-sim serve: stopped on an unexpected error: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace app

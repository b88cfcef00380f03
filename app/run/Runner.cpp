// One run of korvan-sim: read the script and the scenario, set up the root
// folder, load the scenario into the host, carry out the script, report.
#include "run/Runner.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "ExitStatus.h"
#include "korvan/Simulation.h"
#include "Options.h"
#include "ReadFile.h"
#include "run/JUnitReport.h"
#include "run/Output.h"
#include "run/Session.h"
#include "script/Commands.h"
#include "script/Condition.h"
#include "script/Expectations.h"
#include "script/Script.h"
#include "StopSignals.h"

namespace app {

namespace {

namespace fs = std::filesystem;

const char* const kStdinName = "<stdin>";

// Reads a script file whole, so that an error anywhere stops the run before
// its first frame. Standard input ("-") is read as the run goes instead.
bool LoadScript(const RunOptions& options, const std::string& startDir, std::vector<Command>& commands,
                std::string& error) {
    if (options.script.empty() || options.script == "-") return true;
    std::string text;
    std::string reason;
    if (!platform::ReadWholeFile(FromStartDir(startDir, options.script), text, reason)) {
        error = "cannot read the script " + options.script + ": " + reason;
        return false;
    }
    ScriptError scriptError;
    if (!ParseScript(text, options.script, commands, scriptError)) {
        error = scriptError.Format();
        return false;
    }
    return true;
}

// The commands of standard input, one line at a time, so that a person (or a
// program) typing them sees each take effect before writing the next. False
// at the end of the input, or with error set for a line that does not parse.
bool NextStdinCommand(int& lineNo, std::vector<Command>& commands, std::string& error) {
    std::string line;
    while (std::getline(std::cin, line)) {
        ++lineNo;
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        ScriptError scriptError;
        if (!ParseScript(line, kStdinName, commands, scriptError)) {
            scriptError.line = lineNo;
            error = scriptError.Format();
            return false;
        }
        if (commands.empty()) continue;
        for (Command& c : commands) c.line = lineNo;
        return true;
    }
    return false;
}

// A run stopped from outside (Ctrl+C, a kill) once the frame under way was
// done: it keeps what a run that timed out keeps (the trace and events so
// far), writes the save that was asked for, and says what it wrote.
int Stopped(int signal, const RunOptions& options, Session& session) {
    sim::Simulation& sim = session.Sim();
    Output& output = session.Out();
    char when[96];
    std::snprintf(when, sizeof when, " at t=%.2f s, frame %ld (the frame under way was finished)", sim.SimTime(),
                  sim.Frame());
    output.Stopped(std::string("stopped by ") + platform::StopRequestName(signal) + when, sim.SimTime(), sim.Frame());
    std::vector<std::string> written;
    sim::Error err;
    if (!options.save.empty()) {
        if (sim.SaveScenarioFile(FromStartDir(session.StartDir(), options.save), err)) {
            written.push_back("the scenario " + options.save);
        } else {
            output.Error("cannot save the scenario to " + options.save + ": " + err.message, sim.SimTime(),
                         sim.Frame());
        }
    }
    output.FinalState(sim);
    std::string error;
    if (!output.Finish(error)) output.Error(error, sim.SimTime(), sim.Frame());
    // A file that could not be put in place is named in the error above.
    auto kept = [&error](const std::string& path, const char* what) {
        return !path.empty() && error.find(std::string("the ") + what + " file") == std::string::npos;
    };
    if (kept(options.trace, "trace")) written.push_back("the trace " + options.trace);
    if (kept(options.events, "events")) written.push_back("the events " + options.events);
    std::string list;
    for (size_t i = 0; i < written.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == written.size() ? " and " : ", ") + written[i];
    }
    std::cout.flush();
    std::cerr << "korvan-sim: " << (written.empty() ? std::string("no files were asked for") : "wrote " + list)
              << '\n';
    return platform::StopExitStatus(signal);
}

int Run(const RunOptions& options) {
    std::error_code ec;
    const std::string startDir = fs::current_path(ec).string();
    std::string error;
    if (ec) {
        Output(options.quiet).Error("cannot tell the current folder: " + ec.message(), 0, 0);
        return kExitError;
    }
    Session session(startDir, options.quiet);
    Output& output = session.Out();
    sim::Simulation* sim = nullptr;
    // --junit: every end of the run writes the report, with the final values.
    JUnitReport junit(options.script.empty() ? "(no script)" : options.script, options.collect, options.seed);
    auto report = [&](int status) -> int {
        if (options.junit.empty()) return status;
        if (sim != nullptr) junit.Collect(*sim);
        std::string error;
        const auto when = options.junitUnflushed ? platform::ReplacingFile::OnDisk::Later
                                                 : platform::ReplacingFile::OnDisk::Now;
        if (!junit.Write(FromStartDir(startDir, options.junit), when, error)) {
            output.Error(error, 0, 0);
            return kExitError;
        }
        return status;
    };
    // The event and trace files keep what the run wrote up to an error.
    auto fail = [&](const std::string& message, double simTime, long frame) -> int {
        output.Error(message, simTime, frame);
        junit.Error(message);
        std::string error;
        if (!output.Finish(error)) output.Error(error, simTime, frame);
        return report(kExitError);
    };

    if (options.scenario.empty() && options.script.empty() && !options.quiet) {
        // A first run with no arguments: say what is being flown.
        std::cout << "korvan-sim: no scenario or script given: the built-in default scenario (the KORVAN3 vessel KV1\n"
                     "resting on the ground with a crew of three) runs for "
                  << kDefaultRunSeconds << " s of simulation time with no commands.\n";
    }
    std::vector<Command> commands;
    Condition until;
    if (!options.until.empty() && !ParseCondition(options.until, until, error)) {
        return fail("--until: " + error, 0, 0);
    }
    if (!LoadScript(options, startDir, commands, error) || !session.Open(options, error)) return fail(error, 0, 0);
    sim = &session.Sim();
    sim::Error err;
    RunContext& ctx = session.Context();
    int expectations = 0, failed = 0;
    if (!options.until.empty()) {
        for (const std::string& vessel : ConditionVessels(until)) {
            if (!sim->Exists(vessel)) return fail("--until: no vessel named \"" + vessel + "\"", 0, 0);
        }
        ArmCondition(output, until);
        ctx.stopWhen = until;
        ctx.stopWhenSet = true;
        std::string now;
        bool holds = false;
        ctx.stopped = ConditionHolds(*sim, output, until, holds, now, error) && holds;
    }
    if (options.script.empty() && options.until.empty() && !RunFor(ctx, kDefaultRunSeconds, error)) {
        return fail(error, sim->SimTime(), sim->Frame());
    }
    // One command: an expectation reports, anything else acts. False (with
    // the run's exit status in `status`) for a command that cannot be done.
    int status = kExitOk;
    auto perform = [&](const Command& command) {
        if (IsExpectation(command.op)) {
            ++expectations;
            const ExpectResult result = CheckExpectation(command, ctx);
            junit.Expectation(command, result.held, result.expected, result.found, sim->SimTime());
            if (!result.held) {
                ++failed;
                output.ExpectFailed(command, result.expected, result.found, sim->SimTime(), sim->Frame());
            }
            return true;
        }
        if (ExecuteCommand(command, ctx, error)) return true;
        if (!ctx.timedOut.empty()) {
            // A condition that never came is a failed check, not a broken script.
            if (ctx.timedOutByOption) {
                output.Error(ctx.timedOut, sim->SimTime(), sim->Frame());
            } else {
                output.ExpectFailed(command, command.args[0].text, ctx.timedOut, sim->SimTime(), sim->Frame());
            }
            if (ctx.timedOutByOption) {
                junit.Error(ctx.timedOut);
            } else {
                junit.Expectation(command, false, command.args[0].text, ctx.timedOut, sim->SimTime());
            }
            output.FinalState(*sim);
            // The trace and events so far are kept: they show what came instead.
            if (!output.Finish(error)) output.Error(error, sim->SimTime(), sim->Frame());
            status = report(kExitExpectFailed);
            return false;
        }
        ScriptError scriptError{command.file, command.line, command.name + ": " + error};
        status = fail(scriptError.Format(), sim->SimTime(), sim->Frame());
        return false;
    };
    for (const Command& command : commands) {
        if (ctx.stopped) break;
        if (!perform(command)) return status;
    }
    if (options.script == "-") {
        int lineNo = 0;
        std::vector<Command> line;
        while (!ctx.stopped && NextStdinCommand(lineNo, line, error)) {
            for (const Command& command : line) {
                if (ctx.stopped) break;
                if (!perform(command)) return status;
            }
        }
        if (!error.empty()) return fail(error, sim->SimTime(), sim->Frame());
    }
    if (const int signal = platform::StopRequest()) {
        junit.Error(std::string("stopped by ") + platform::StopRequestName(signal));
        return report(Stopped(signal, options, session));
    }
    // --until: frames run on until it holds, its timeout counted from the start.
    if (ctx.stopWhenSet && !ctx.stopped && !RunUntilHolds(ctx, until, 0, error)) {
        if (ctx.timedOut.empty()) return fail(error, sim->SimTime(), sim->Frame());
        const std::string why = ctx.timedOutByOption ? ctx.timedOut : "--until " + ctx.timedOut;
        output.Error(why, sim->SimTime(), sim->Frame());
        junit.Error(why);
        output.FinalState(*sim);
        if (!output.Finish(error)) output.Error(error, sim->SimTime(), sim->Frame());
        return report(kExitExpectFailed);
    }

    if (!options.save.empty() && !sim->SaveScenarioFile(FromStartDir(startDir, options.save), err)) {
        return fail("cannot save the scenario to " + options.save + ": " + err.message, sim->SimTime(),
                    sim->Frame());
    }
    if (!output.Finish(error)) return fail(error, sim->SimTime(), sim->Frame());
    output.FinalState(*sim);
    output.Summary(expectations, failed);
    return report(failed > 0 ? kExitExpectFailed : kExitOk);
}

}  // namespace

int RunMain(int argc, const char* const* argv) {
    RunOptions options;
    int exitStatus = kExitOk;
    if (!ParseCommandLine(argc, argv, options, exitStatus)) return exitStatus;
    platform::CatchStopRequests();
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << "korvan-sim: the run stopped on an unexpected error: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace app

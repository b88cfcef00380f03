// One run of korvan-sim: read the script and the scenario, set up the root
// folder, load the scenario into the host, carry out the script, report.
#include "Runner.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "DefaultScenario.h"
#include "Output.h"

namespace app {

namespace {

namespace fs = std::filesystem;

const char* const kDefaultScenarioName = "<default scenario>";
const char* const kStdinName = "<stdin>";
// Attempts at finding an unused name for a temporary root folder.
constexpr int kTempFolderAttempts = 100;

bool ReadText(const std::string& path, std::string& text) {
    // A folder opens like a file on POSIX and reads as nothing.
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    return !in.bad();
}

// The simulator's working folder for the run: the one given, or a fresh
// temporary one laid out with the crew add-on installed. The runner works
// inside it and leaves it (removing a temporary one) when the run ends.
class RootFolder {
public:
    explicit RootFolder(std::string startDir) : startDir_(std::move(startDir)) {}
    ~RootFolder() {
        std::error_code ec;
        if (entered_) fs::current_path(startDir_, ec);
        if (!temporary_.empty()) fs::remove_all(temporary_, ec);
    }
    RootFolder(const RootFolder&) = delete;
    RootFolder& operator=(const RootFolder&) = delete;

    // `given` is the folder as the user named it (empty: a temporary one),
    // `dir` the same made absolute.
    bool Enter(const std::string& given, std::string dir, std::string& error) {
        std::error_code ec;
        if (given.empty()) {
            if (!MakeTemporary(dir, error)) return false;
            sim::Error err;
            if (!sim::PrepareDefaultRoot(dir, err)) {
                error = "cannot lay out the root folder " + dir + ": " + err.message;
                return false;
            }
        } else if (!fs::is_directory(dir, ec)) {
            error = "root folder " + given + " is not a folder";
            return false;
        }
        fs::current_path(dir, ec);
        if (ec) {
            error = "cannot enter the root folder " + (given.empty() ? dir : given) + ": " + ec.message();
            return false;
        }
        entered_ = true;
        return true;
    }

private:
    bool MakeTemporary(std::string& dir, std::string& error) {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) {
            error = "no folder for temporary files: " + ec.message();
            return false;
        }
        std::random_device random;
        for (int i = 0; i < kTempFolderAttempts; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "korvan-sim-%08x", static_cast<unsigned>(random()));
            const fs::path candidate = base / name;
            if (fs::create_directory(candidate, ec) && !ec) {
                temporary_ = candidate.string();
                dir = temporary_;
                return true;
            }
        }
        error = "cannot make a temporary root folder in " + base.string();
        return false;
    }

    std::string startDir_;
    std::string temporary_;
    bool entered_ = false;
};

// Reads a script file whole, so that an error anywhere stops the run before
// its first frame. Standard input ("-") is read as the run goes instead.
bool LoadScript(const RunOptions& options, const std::string& startDir, std::vector<Command>& commands,
                std::string& error) {
    if (options.script.empty() || options.script == "-") return true;
    std::string text;
    if (!ReadText(FromStartDir(startDir, options.script), text)) {
        error = "cannot read the script " + options.script;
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

bool LoadScenarioText(const RunOptions& options, const std::string& startDir, std::string& text,
                      std::string& name, std::string& error) {
    if (options.scenario.empty()) {
        text = kDefaultScenario;
        name = kDefaultScenarioName;
        return true;
    }
    name = options.scenario;
    if (!ReadText(FromStartDir(startDir, options.scenario), text)) {
        error = "cannot read the scenario " + options.scenario;
        return false;
    }
    return true;
}

int Run(const RunOptions& options) {
    std::error_code ec;
    const std::string startDir = fs::current_path(ec).string();
    Output output(options.quiet);
    std::string error;
    auto fail = [&output](const std::string& message, double simTime, long frame) {
        output.Error(message, simTime, frame);
        return kExitError;
    };
    if (ec) return fail("cannot tell the current folder: " + ec.message(), 0, 0);

    std::vector<Command> commands;
    std::string scenarioText, scenarioName;
    if (!LoadScript(options, startDir, commands, error) ||
        !LoadScenarioText(options, startDir, scenarioText, scenarioName, error) ||
        !output.OpenEvents(FromStartDir(startDir, options.events), error) ||
        !output.OpenTrace(FromStartDir(startDir, options.trace), error)) {
        return fail(error, 0, 0);
    }

    if (!options.modulesDir.empty() && !fs::is_directory(FromStartDir(startDir, options.modulesDir), ec)) {
        return fail("modules folder " + options.modulesDir + " is not a folder", 0, 0);
    }

    RootFolder root(startDir);
    if (!root.Enter(options.root, FromStartDir(startDir, options.root), error)) return fail(error, 0, 0);

    sim::Options simOptions;
    simOptions.modulesDir = FromStartDir(startDir, options.modulesDir);
    simOptions.dt = options.dt;
    simOptions.hudHeight = options.hudHeight;
    simOptions.seed = options.seed;
    // Declared after the root folder: the host and its modules are gone
    // before the folder is left and removed.
    auto sim = std::make_unique<sim::Simulation>(simOptions);
    sim->SetEventSink([&output](const sim::Event& event) { output.Event(event); });

    sim::Error err;
    if (!sim->LoadScenarioText(scenarioText, scenarioName, err)) {
        // The host names the file and line; make sure the file is named.
        const bool named = err.message.find(scenarioName) != std::string::npos;
        return fail(named ? err.message : scenarioName + ": " + err.message, sim->SimTime(), sim->Frame());
    }
    output.Trace(*sim);

    RunContext ctx{*sim, output, startDir};
    int expectations = 0, failed = 0;
    if (options.script.empty() && !RunFor(ctx, kDefaultRunSeconds, error)) {
        return fail(error, sim->SimTime(), sim->Frame());
    }
    // One command: an expectation reports, anything else acts. False (with
    // the run's exit status in `status`) for a command that cannot be done.
    int status = kExitOk;
    auto perform = [&](const Command& command) {
        if (IsExpectation(command.op)) {
            ++expectations;
            const ExpectResult result = CheckExpectation(command, ctx);
            if (!result.held) {
                ++failed;
                output.ExpectFailed(command, result.expected, result.found, sim->SimTime(), sim->Frame());
            }
            return true;
        }
        if (ExecuteCommand(command, ctx, error)) return true;
        ScriptError scriptError{command.file, command.line, command.name + ": " + error};
        status = fail(scriptError.Format(), sim->SimTime(), sim->Frame());
        return false;
    };
    for (const Command& command : commands) {
        if (!perform(command)) return status;
    }
    if (options.script == "-") {
        int lineNo = 0;
        std::vector<Command> line;
        while (NextStdinCommand(lineNo, line, error)) {
            for (const Command& command : line) {
                if (!perform(command)) return status;
            }
        }
        if (!error.empty()) return fail(error, sim->SimTime(), sim->Frame());
    }

    if (!options.save.empty() && !sim->SaveScenarioFile(FromStartDir(startDir, options.save), err)) {
        return fail("cannot save the scenario to " + options.save + ": " + err.message, sim->SimTime(),
                    sim->Frame());
    }
    output.FinalState(*sim);
    output.Summary(expectations, failed);
    return failed > 0 ? kExitExpectFailed : kExitOk;
}

}  // namespace

int RunMain(int argc, const char* const* argv) {
    RunOptions options;
    int exitStatus = kExitOk;
    if (!ParseCommandLine(argc, argv, options, exitStatus)) return exitStatus;
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << "korvan-sim: the run stopped on an unexpected error: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace app

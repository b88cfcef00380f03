// Setting up and taking down a flown scenario: root folder, output files,
// the host and its scenario.
#include "run/Session.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "DefaultScenario.h"
#include "Installation.h"
#include "ReadFile.h"
#include "script/Script.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Takes the place of a file name in the load errors of the built-in scenario, which has no path to
// show.
const char* const kDefaultScenarioName = "<default scenario>";
// Attempts at finding an unused name for a temporary root folder.
constexpr int kTempFolderAttempts = 100;

// Picks the scenario's text from the first source that applies: a text handed over in the options,
// the built-in one when no path is given, or the file. `name` is set along with it because Open
// uses it to say where a load error lies.
bool LoadScenarioText(const RunOptions& options, const std::string& startDir, std::string& text,
                      std::string& name, std::string& error) {
    if (options.scenarioText) {
        text = *options.scenarioText;
        name = options.scenarioTextName;
        return true;
    }
    if (options.scenario.empty()) {
        text = kDefaultScenario;
        name = kDefaultScenarioName;
        return true;
    }
    name = options.scenario;
    std::string reason;
    if (!platform::ReadWholeFile(FromStartDir(startDir, options.scenario), text, reason)) {
        error = "cannot read the scenario " + options.scenario + ": " + reason;
        return false;
    }
    return true;
}

// A script given where the scenario belongs: its first line that is not
// blank or a comment reads as a script command. False for anything else.
bool LooksLikeScript(const std::string& text, int& line, std::string& command) {
    std::istringstream in(text);
    std::string l;
    for (int n = 1; std::getline(in, l); ++n) {
        // getline leaves the carriage return of a CRLF line end, which would otherwise make a
        // blank line look like content.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        const size_t b = l.find_first_not_of(" \t");
        if (b == std::string::npos || l[b] == '#') continue;
        std::vector<Command> commands;
        ScriptError error;
        if (!ParseScript(l, "", commands, error) || commands.empty()) return false;
        line = n;
        command = l.substr(b);
        return true;
    }
    return false;
}

}  // namespace

RootFolder::~RootFolder() {
    std::error_code ec;
    // The start folder is entered again before the removal, since some platforms refuse to delete
    // a process's working folder. Errors are dropped, as a destructor has nobody to report them
    // to.
    if (entered_) fs::current_path(startDir_, ec);
    if (!temporary_.empty()) sim::RemoveDefaultRoot(temporary_);
}

// With no root given, `dir` is overwritten by the new temporary folder. MakeTemporary records that
// folder in temporary_ first, so the destructor removes it even when laying it out or entering it
// fails.
bool RootFolder::Enter(const std::string& given, std::string dir, std::string& error) {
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
    // Set only once the working folder has really changed, so a failed Enter leaves the destructor
    // nothing to undo.
    entered_ = true;
    dir_ = dir;
    return true;
}

bool RootFolder::MakeTemporary(std::string& dir, std::string& error) {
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
        // Creating the folder is itself the test for an unused name: a name already taken returns
        // false without an error, and the loop draws another.
        if (fs::create_directory(candidate, ec) && !ec) {
            temporary_ = candidate.string();
            dir = temporary_;
            return true;
        }
    }
    error = "cannot make a temporary root folder in " + base.string();
    return false;
}

// The scenario is read and the output files are opened before the root folder is entered, so a bad
// path fails before a temporary root is made or the working folder changes.
bool Session::Open(const RunOptions& options, std::string& error) {
    std::string scenarioText, scenarioName;
    TraceEvery every;
    if (!options.traceEvery.empty() && !ParseTraceEvery(options.traceEvery, every, error)) return false;
    output_.SetTraceEvery(every);
    if (!LoadScenarioText(options, startDir_, scenarioText, scenarioName, error) ||
        !output_.OpenEvents(FromStartDir(startDir_, options.events), error) ||
        !output_.OpenTrace(FromStartDir(startDir_, options.trace), error) ||
        !output_.OpenTrajectories(FromStartDir(startDir_, options.oem), FromStartDir(startDir_, options.czml), error)) {
        return false;
    }
    std::error_code ec;
    if (!options.modulesDir.empty() && !fs::is_directory(FromStartDir(startDir_, options.modulesDir), ec)) {
        error = "modules folder " + options.modulesDir + " is not a folder";
        return false;
    }
    if (!root_.Enter(options.root, FromStartDir(startDir_, options.root), error)) return false;

    sim::Options simOptions;
    // An installed program loads the modules installed beside it; one in its
    // build tree leaves the choice to the host (the build's modules folder).
    simOptions.modulesDir =
        options.modulesDir.empty() ? InstalledModulesDir() : FromStartDir(startDir_, options.modulesDir);
    simOptions.dt = options.dt;
    simOptions.hudHeight = options.hudHeight;
    simOptions.seed = options.seed;
    sim_ = std::make_unique<sim::Simulation>(simOptions);
    // Set before the scenario loads, so events raised while loading reach the output too. These
    // callbacks hold `this`, so the Session must stay at its address while they are in use.
    sim_->SetEventSink([this](const sim::Event& event) { output_.Event(event); });
    output_.SetFlightOf([this](const std::string& vessel, sim::FlightData& flight) { return sim_->Flight(vessel, flight); });
    output_.SetClassOf([this](const std::string& vessel) {
        sim::VesselInfo info;
        // An unknown vessel gives an empty class name.
        return sim_->Info(vessel, info) ? info.className : std::string();
    });

    sim::Error err;
    if (!sim_->LoadScenarioText(scenarioText, scenarioName, err)) {
        // The host names the file and line; make sure the file is named.
        const bool named = err.message.find(scenarioName) != std::string::npos;
        error = named ? err.message : scenarioName + ": " + err.message;
        int line = 0;
        std::string command;
        // Tried only after the host refused the text, so a scenario that loads is never mistaken
        // for a script.
        if (LooksLikeScript(scenarioText, line, command)) {
            error = scenarioName + ":" + std::to_string(line) + ": this is a script, not a scenario (\"" + command +
                    "\" is a script command): give it with --script, e.g. korvan-sim run [SCENARIO] --script " +
                    scenarioName;
        }
        return false;
    }
    // Traces the state as loaded, before any command has run a frame.
    output_.Trace(*sim_);
    // Built last, from the loaded simulation, so a failed Open leaves it unset. The values are
    // positional and must follow the order of RunContext's fields.
    ctx_.emplace(RunContext{*sim_, output_, startDir_, false, 0, false, Condition(), false, std::string(), false, {}});
    return true;
}

}  // namespace app

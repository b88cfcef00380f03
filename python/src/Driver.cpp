/*
 * Runs one simulation session for a host program and reports a refused, failed or interrupted call
 * through a Failure and a false return. Open builds a session from the settings and wires its
 * events, trace and after-frame hook back into this object. Text calls go through Command, which
 * parses the whole text, enters the root folder and hands the commands to Perform one by one; step
 * and run skip the parsing by reusing two commands made in the constructor. The process's current
 * folder is shared state: a call may move to the root and has to be back in the caller's folder
 * when it ends.
 */
#include "Driver.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "script/Condition.h"
#include "ModulesFolder.h"
#include "ReadFile.h"
#include "WorkingFolder.h"
#include "script/Commands.h"
#include "script/Expectations.h"
#include "script/Script.h"

namespace korvan_py {

namespace {

namespace fs = std::filesystem;

// Longest name of the caller's folder that a call keeps track of; a caller
// in a deeper folder runs its calls where it is.
constexpr size_t kMaxFolderName = 4096;
// What a call's lines are named in messages.
const char* const kCallsName = "<python>";

// The caller's folder while a call lasts is the simulator's working folder,
// as it is for the whole of a korvan-sim run (the module opens its files
// relative to it); the caller's own folder is back when the call returns.
// Paths the caller gives are relative to the caller's folder, as on the
// command line.
class InRoot {
public:
    // When Enter fails the folder has not changed, so ok_ stays false and the destructor has
    // nothing to undo.
    InRoot(Folders& folders, app::RunContext* ctx) : folders_(folders) { ok_ = folders_.Enter(ctx); }
    ~InRoot() {
        if (ok_) folders_.Leave();
    }
    InRoot(const InRoot&) = delete;
    InRoot& operator=(const InRoot&) = delete;

private:
    Folders& folders_;
    bool ok_ = false;
};

// The same for the frames of step() and run(), and the reads that reach the
// module: the root is entered when a path needs it.
class RootWhenNeeded {
public:
    // Arming makes no system call; the folder changes only if the working-folder hook set in Open
    // calls Need while this object lives.
    explicit RootWhenNeeded(Folders& folders) : folders_(folders) { folders_.Arm(); }
    ~RootWhenNeeded() { folders_.Disarm(); }
    RootWhenNeeded(const RootWhenNeeded&) = delete;
    RootWhenNeeded& operator=(const RootWhenNeeded&) = delete;

private:
    Folders& folders_;
};

// Seventeen significant digits are enough to read a finite double back unchanged: 0.1 becomes
// 0.10000000000000001. The longest such text has 24 characters, so it fits the buffer.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The lines of a text, as ParseScript numbers them.
std::vector<std::string> Lines(const std::string& text) {
    // A final newline adds no empty entry: "a\nb\n" gives two lines, an empty text none. Line n of
    // a message is entry n - 1.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// File and line stay unset here; callers that know them fill them in afterwards.
Failure Refusal(std::string message, std::string command = std::string()) {
    Failure f;
    f.kind = Failure::Refused;
    f.message = std::move(message);
    f.command = std::move(command);
    return f;
}

}  // namespace

Folders::~Folders() {
    SetRoot(std::string());
    if (callerFd_ >= 0) ::close(callerFd_);
}

void Folders::SetRoot(const std::string& root) {
    if (rootFd_ >= 0) ::close(rootFd_);
    rootFd_ = root.empty() ? -1 : ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool Folders::Enter(app::RunContext* ctx) {
    // The caller's folder is opened again only when it is another than last
    // time: a call costs one look at its name and two changes of folder.
    char now[kMaxFolderName];
    // getcwd fails when the name with its terminator does not fit the buffer, or when the folder
    // is gone; nothing has moved yet.
    if (::getcwd(now, sizeof now) == nullptr) return false;
    if (callerFd_ < 0 || callerPath_ != now) {
        if (callerFd_ >= 0) ::close(callerFd_);
        callerFd_ = ::open(now, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // callerFd_ is now -1, so the next call tries to open the folder again even under the same
        // name.
        if (callerFd_ < 0) return false;
        callerPath_ = now;
    }
    if (ctx != nullptr && ctx->startDir != callerPath_) ctx->startDir = callerPath_;
    // Without a root this is a success with no move. A failed fchdir leaves the process in the
    // caller's folder.
    return rootFd_ < 0 || ::fchdir(rootFd_) == 0;
}

void Folders::Leave() {
    // The descriptor leads back even if the folder was renamed during the call; the name is the
    // second way, should fchdir fail.
    if (callerFd_ >= 0 && ::fchdir(callerFd_) != 0) ::chdir(callerPath_.c_str());
}

void Folders::Arm() {
    armed_ = true;
    entered_ = false;
}

void Folders::Need() {
    // Requests outside Arm and Disarm are ignored, which covers the calls that entered the root
    // through InRoot.
    if (!armed_ || entered_) return;
    // Tried once a call: a root that cannot be entered is not tried per path.
    entered_ = true;
    // Clearing armed_ tells Disarm that there is no move to undo.
    if (!Enter(nullptr)) armed_ = false;
}

void Folders::Disarm() {
    // Both flags count: without a Need the folder did not change, and after a failed one armed_ is
    // already false.
    if (armed_ && entered_) Leave();
    armed_ = false;
    entered_ = false;
}

std::string QuoteArg(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // The text a"b\c comes out as "a\"b\\c", quotes included.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

Driver::Driver() {
    app::ScriptError error;
    std::vector<app::Command> commands;
    // The two lines become commands 0 and 1, and at() throws if the parser delivered fewer. Step
    // and Run overwrite the argument before each use.
    ParseScript("step 1\nrun 1", kCallsName, commands, error);
    step_ = commands.at(0);
    run_ = commands.at(1);
}

Driver::~Driver() { Close(); }

bool Driver::Open(const OpenSettings& s, Failure& failure) {
    // Closing comes first, so settings refused below also leave no earlier session open.
    Close();
    std::error_code ec;
    // Taken before the session changes folder: it is handed to the session and is also the place
    // to return to.
    const std::string startDir = fs::current_path(ec).string();
    if (ec) {
        failure = Refusal("cannot tell the current folder: " + ec.message());
        return false;
    }
    app::RunOptions options;
    if (s.scenario && s.text) {
        failure = Refusal("give a scenario file or its text, not both");
        return false;
    }
    if (s.scenario) {
        if (s.scenario->empty()) {
            failure = Refusal("the scenario file name is empty (None opens the built-in default scenario)");
            return false;
        }
        options.scenario = *s.scenario;
    }
    options.scenarioText = s.text;
    std::string why;
    if (!app::CheckStepLength(s.dt, Number(s.dt), why)) {
        failure = Refusal("dt: " + why);
        return false;
    }
    options.dt = s.dt;
    options.root = s.root;
    if (s.seed) options.seed = *s.seed;
    options.modulesDir = s.modules.empty() ? ModulesFolder() : s.modules;
    options.hudHeight = s.hudHeight;
    options.quiet = true;
    tracing_ = s.traceEvery.has_value();
    if (tracing_) options.traceEvery = *s.traceEvery;

    // Cleared only once the settings have passed, and before the session exists, so that events it
    // reports while opening are kept.
    trace_.Clear();
    events_.clear();
    // The session stays local until it has opened; after a failure session_ is still null and the
    // driver counts as closed.
    auto session = std::make_unique<app::Session>(startDir, true);
    // The listener, the trace sink and the hooks below hold addresses inside this Driver, so it
    // must not move in memory while a session lives.
    session->Out().SetEventListener([this](const std::string& json) { events_.push_back(json); });
    if (tracing_) session->Out().SetTraceSink(&trace_);
    const bool opened = session->Open(options, why);
    // The session entered its root folder; the caller's folder comes back
    // until the next call.
    fs::current_path(startDir, ec);
    if (!opened) {
        // The session, going, removes a temporary root it made.
        failure = Refusal(why);
        return false;
    }
    // Asked of the session, because with an empty root setting the folder is one the session chose
    // itself.
    folders_.SetRoot(session->RootDir());
    // The hook is a plain function with a pointer argument, hence a lambda without captures that
    // gets folders_ passed in.
    platform::SetWorkingFolderHook([](void* folders) { static_cast<Folders*>(folders)->Need(); }, &folders_);
    session_ = std::move(session);
    // A false return is how a frame stops the running command. The flag and the text are kept so
    // that Perform can tell an interruption from a refusal; with no callback set, frames simply go
    // on.
    session_->Context().afterFrame = [this](std::string& error) {
        if (!afterFrame_ || afterFrame_(error)) return true;
        interrupted_ = true;
        interruption_ = error;
        return false;
    };
    return true;
}

void Driver::Close() {
    if (!session_) return;
    {
        // The session is destroyed while the process is in its root. The inner block brings the
        // caller's folder back before SetRoot closes the root's descriptor, and no context is
        // passed because it goes with the session.
        InRoot in(folders_, nullptr);
        session_.reset();
    }
    // Unhooked so that no later path request reaches the folders_ of a Driver that may be gone.
    platform::SetWorkingFolderHook(nullptr, nullptr);
    folders_.SetRoot(std::string());
}

void Driver::SetAfterFrame(std::function<bool(std::string&)> afterFrame) { afterFrame_ = std::move(afterFrame); }

// Uses session_ unchecked, so callers have to pass NeedOpen first.
bool Driver::Perform(const app::Command& c, Failure& failure) {
    app::RunContext& ctx = session_->Context();
    sim::Simulation& sim = session_->Sim();
    if (app::IsExpectation(c.op)) {
        const app::ExpectResult result = app::CheckExpectation(c, ctx);
        if (result.held) return true;
        failure.kind = Failure::ExpectFailed;
        failure.message = app::ExpectFailedMessage(c, result.expected, result.found, sim.SimTime());
        failure.file = c.file;
        failure.line = c.line;
        return false;
    }
    // A flag left by an earlier command must not decide how this one's failure is reported.
    interrupted_ = false;
    std::string error;
    if (app::ExecuteCommand(c, ctx, error)) return true;
    failure.file = c.file;
    failure.line = c.line;
    // Asked before the timeout and the plain error, since a stopped command also comes back as
    // failed.
    if (interrupted_) {
        interrupted_ = false;
        failure.kind = Failure::Interrupted;
        failure.message = interruption_;
        return false;
    }
    if (!ctx.timedOut.empty()) {
        // As in a script: a condition that never came is a failed check.
        failure.kind = Failure::ExpectFailed;
        failure.message = app::ExpectFailedMessage(c, c.args[0].text, ctx.timedOut, sim.SimTime());
        // Left in place, this text would make the next failing command look like a timeout too.
        ctx.timedOut.clear();
        return false;
    }
    failure.kind = Failure::Refused;
    failure.message = app::ScriptError{c.file, c.line, c.name + ": " + error}.Format();
    return false;
}

bool Driver::Command(const std::string& text, const std::string& file, Failure& failure, bool expectationsOnly) {
    if (!NeedOpen(failure)) return false;
    std::vector<app::Command> commands;
    app::ScriptError error;
    const std::vector<std::string> lines = Lines(text);
    // The whole text is parsed before anything runs, so a mistake in the last line leaves the
    // simulation as it was.
    if (!app::ParseScript(text, file, commands, error)) {
        failure = Refusal(error.Format());
        failure.file = error.file;
        failure.line = error.line;
        if (error.line > 0 && static_cast<size_t>(error.line) <= lines.size()) failure.command = lines[error.line - 1];
        return false;
    }
    for (const app::Command& c : commands) {
        if (expectationsOnly && !app::IsExpectation(c.op)) {
            failure = Refusal(app::ScriptError{c.file, c.line, c.name + " is not an expectation"}.Format(),
                              lines[c.line - 1]);
            failure.file = c.file;
            failure.line = c.line;
            return false;
        }
    }
    // Entered once for all the lines, and with the context, so that paths in them start from the
    // caller's folder.
    InRoot in(folders_, &session_->Context());
    for (const app::Command& c : commands) {
        const std::string lineText =
            c.line > 0 && static_cast<size_t>(c.line) <= lines.size() ? lines[c.line - 1] : std::string();
        // Commands before the failing one stay carried out; nothing is rolled back.
        if (!Perform(c, failure)) {
            failure.command = lineText;
            return false;
        }
    }
    return true;
}

bool Driver::Script(const std::string& path, Failure& failure) {
    std::string text, reason;
    // Read before Command enters the root, so a relative path is looked up from the caller's
    // folder.
    if (!platform::ReadWholeFile(path, text, reason)) {
        failure = Refusal("cannot read the script " + path + ": " + reason);
        failure.file = path;
        return false;
    }
    return Command(text, path, failure);
}

bool Driver::OwnLine(const std::string& line, Failure& failure) { return Command(line, kCallsName, failure); }

// step() and run() set the count their command reads, and name the line
// only when it fails: a call of one frame makes no text.
bool Driver::Step(long frames, Failure& failure) {
    if (!NeedOpen(failure)) return false;
    if (frames < 0) {
        failure = Refusal("step: " + std::to_string(frames) + " is not a number of frames of at least 0");
        return false;
    }
    // The shared command is changed in place, which spares parsing a line per call.
    step_.args[0].integer = frames;
    RootWhenNeeded in(folders_);
    if (Perform(step_, failure)) return true;
    failure.command = "step " + std::to_string(frames);
    return false;
}

bool Driver::Run(double seconds, Failure& failure) {
    if (!NeedOpen(failure)) return false;
    // As a script's `run` takes them (a longer run would not count its frames).
    if (!(seconds >= 0 && seconds <= app::kMaxRunSeconds)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", app::kMaxRunSeconds);
        failure = Refusal("run: " + Number(seconds) + " is not a number of seconds of at least 0 and at most " + limit);
        return false;
    }
    run_.args[0].number = seconds;
    RootWhenNeeded in(folders_);
    if (Perform(run_, failure)) return true;
    failure.command = "run " + Number(seconds);
    return false;
}

bool Driver::Until(const std::string& condition, std::optional<double> timeout, bool& held, Failure& failure) {
    held = false;
    // A line break would end the `until` line and let the rest be read as further commands.
    if (condition.find_first_of("\r\n") != std::string::npos) {
        failure = Refusal("the condition \"" + condition + "\" is more than one line");
        return false;
    }
    // For the condition "altitude(KV1) < 10" and a timeout of 5 the line is `until altitude(KV1) <
    // 10 timeout 5`; without a timeout the runner's own limit applies.
    std::string line = "until " + condition;
    if (timeout) line += " timeout " + Number(*timeout);
    if (Command(line, kCallsName, failure)) {
        held = true;
        return true;
    }
    // A timeout is an answer here, not a failure: the caller asked.
    return failure.kind == Failure::ExpectFailed;
}

bool Driver::NeedOpen(Failure& failure) const {
    if (session_) return true;
    failure = Refusal("the simulation is closed");
    return false;
}

bool Driver::NeedVessel(const std::string& vessel, Failure& failure) const {
    if (!NeedOpen(failure)) return false;
    if (session_->Sim().Exists(vessel)) return true;
    failure = Refusal("unknown vessel \"" + vessel + "\"");
    return false;
}

bool Driver::Key(const std::string& vessel, const std::string& key, int& result, Failure& failure) {
    if (!NeedVessel(vessel, failure)) return false;
    int code = 0;
    std::vector<int> modifiers;
    std::string error;
    // Checked before the focus moves, so a key that does not parse changes nothing. The code and
    // modifiers are dropped, as the `key` line is parsed anew.
    if (!app::ParseKey(key, code, modifiers, error)) {
        failure = Refusal("key \"" + key + "\": " + error, key);
        return false;
    }
    // The `key` line names no vessel, so the right one has to be in focus first.
    if (session_->Sim().Focus() != vessel && !OwnLine("focus " + QuoteArg(vessel), failure)) return false;
    if (!OwnLine("key " + key, failure)) return false;
    result = session_->Context().lastKeyResult;
    return true;
}

bool Driver::Thrust(const std::string& vessel, const std::string& group, double level, Failure& failure) {
    // No vessel check here; an unknown name is left to the command itself to refuse.
    return OwnLine("thrust " + QuoteArg(vessel) + " " + QuoteArg(group) + " " + Number(level), failure);
}

bool Driver::Flight(const std::string& vessel, std::vector<FlightValue>& values, std::string& body,
                    std::string& className, Failure& failure) {
    if (!NeedVessel(vessel, failure)) return false;
    RootWhenNeeded in(folders_);
    sim::Simulation& sim = session_->Sim();
    sim::VesselInfo info;
    sim::FlightData flight;
    sim.Info(vessel, info);
    sim.Flight(vessel, flight);
    values.clear();
    for (size_t c = 0; c < app::TraceNumberColumnCount(); ++c) {
        double value = 0;
        FlightValue v{app::TraceNumberColumnName(c), std::nullopt};
        // A column without a reading stays in the list with no value, so the set of column names
        // is the same for each vessel.
        if (app::ReadTraceNumber(c, info, flight, value)) v.value = value;
        values.push_back(v);
    }
    values.push_back({"speed_m_s", flight.speed});
    // What `crew(VESSEL)` counts, by the same reading.
    std::string error;
    double crew = 0;
    // A crew that cannot be counted is left out of the list, not added without a value.
    if (app::QuantityValue(sim, "crew", vessel, crew, error)) values.push_back({"crew", crew});
    body = flight.body;
    className = info.className;
    return true;
}

std::vector<std::string> Driver::Vessels() const {
    return session_ ? session_->Sim().VesselNames() : std::vector<std::string>();
}

bool Driver::Crew(const std::string& vessel, std::vector<app::CrewRow>& crew, Failure& failure) {
    if (!NeedVessel(vessel, failure)) return false;
    // The module writes its state for the roster.
    RootWhenNeeded in(folders_);
    std::vector<std::pair<std::string, std::string>> lines;
    session_->Sim().SavedLines(vessel, lines);
    crew = app::CrewAboard(lines);
    return true;
}

// These readers answer a closed simulation with an empty text or zero instead of a failure.
std::string Driver::Hud() const { return session_ ? session_->Sim().LastHudText() : std::string(); }
std::string Driver::DebugLine() const { return session_ ? session_->Sim().DebugLine() : std::string(); }
std::string Driver::Focus() const { return session_ ? session_->Sim().Focus() : std::string(); }
double Driver::Time() const { return session_ ? session_->Sim().SimTime() : 0; }
long Driver::Frame() const { return session_ ? session_->Sim().Frame() : 0; }
double Driver::Dt() const { return session_ ? session_->Sim().Dt() : 0; }

std::vector<std::string> Driver::TakeEvents() {
    std::vector<std::string> taken;
    // The swap empties the store without copying, so an event is handed out once.
    taken.swap(events_);
    return taken;
}

bool Driver::Save(const std::optional<std::string>& path, std::string& text, Failure& failure) {
    if (!NeedOpen(failure)) return false;
    // Here `text` is left untouched; the caller must look at it only when no path was given.
    if (path) return OwnLine("save " + QuoteArg(*path), failure);
    InRoot in(folders_, &session_->Context());
    text = session_->Sim().SaveScenarioText();
    return true;
}

}  // namespace korvan_py

// The pilot's actions as script lines, and their recording.
#include "cockpit/Pilot.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "script/Expectations.h"

namespace app {

namespace {

// Each action at the controls becomes a Command that ExecuteCommand runs on the shared ctx_ and,
// while record_ is open, a script line that repeats it. Step only counts its frames in
// pendingFrames_; the next recorded action writes that count first, as one step line, which keeps
// frames and actions in the order they were flown. Record must come first and Finish last, since
// Finish writes the remaining count and commits the file. Without a recording the same paths run
// and WriteLine simply succeeds.
const char* const kCockpitSource = "<cockpit>";

// The shortest text that reads back as exactly the same number.
std::string ExactNumber(double value) {
    char text[64];
    // 0.1 already reads back at 15 digits, 1.0/3 needs 16, and 17 are enough for every finite
    // double.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace

std::string QuoteArg(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool Pilot::Record(const std::string& path, const std::string& header, std::string& error) {
    if (!record_.Open(path, error)) {
        error = "cannot write the recording: " + error;
        return false;
    }
    recordPath_ = path;
    std::string::size_type pos = 0;
    // A closing newline in the header adds no empty comment line: "a\nb\n" gives two lines, and an
    // empty header gives none.
    while (pos < header.size()) {
        std::string::size_type end = header.find('\n', pos);
        if (end == std::string::npos) end = header.size();
        record_.Write("# " + header.substr(pos, end - pos) + '\n');
        pos = end + 1;
    }
    // The step length is part of the flight: a replay starts with the same.
    return WriteLine("dt " + ExactNumber(ctx_.sim.Dt()), error);
}

bool Pilot::Step(long frames, std::string& error) {
    if (frames <= 0) return true;
    Command step;
    step.op = Op::Step;
    step.name = "step";
    step.file = kCockpitSource;
    Arg count;
    count.integer = frames;
    count.number = static_cast<double>(frames);
    count.text = std::to_string(frames);
    step.args.push_back(count);
    // Fewer frames run when the flight is stopped from outside; the
    // recording holds those that did.
    const long before = ctx_.sim.Frame();
    if (!ExecuteCommand(step, ctx_, error)) return false;
    pendingFrames_ += ctx_.sim.Frame() - before;
    return true;
}

bool Pilot::SetStep(double dt, std::string& error) {
    if (dt == ctx_.sim.Dt()) return true;
    Command set;
    set.op = Op::Dt;
    set.name = "dt";
    set.file = kCockpitSource;
    Arg step;
    step.number = dt;
    step.text = ExactNumber(dt);
    set.args.push_back(step);
    // The waiting frames ran with the old step, so they must stand before the new dt line. 100
    // frames followed by a change to 0.02 are recorded as "step 100", then "dt 0.02".
    if (!WritePendingFrames(error)) return false;
    if (!ExecuteCommand(set, ctx_, error)) return false;
    return WriteLine("dt " + step.text, error);
}

bool Pilot::Do(const std::string& line, std::string& report, std::string& error) {
    report.clear();
    std::vector<Command> commands;
    ScriptError scriptError;
    if (!ParseScript(line, kCockpitSource, commands, scriptError)) {
        error = scriptError.message;
        return false;
    }
    for (const Command& c : commands) {
        if (IsExpectation(c.op)) {
            const ExpectResult r = CheckExpectation(c, ctx_);
            report = c.name + (r.held ? " holds: " + r.found : " fails: expected " + r.expected + ", found " + r.found);
            // A failed expectation is a result, not an error: it shows only in the report, and Do
            // still returns true.
            continue;
        }
        if (!ExecuteCommand(c, ctx_, error)) {
            error = c.name + ": " + error;
            return false;
        }
        if (c.op == Op::Thrust) levels_[c.args[0].text][c.args[1].text] = c.args[2].number;
        // Writing comes after the command has run, so a refused one leaves no line. Frames run by
        // the line itself are not added to pendingFrames_, because the line repeats them.
        if (!WritePendingFrames(error) || !WriteLine(line, error)) return false;
    }
    return true;
}

bool Pilot::Finish(std::string& error) {
    if (!record_.IsOpen()) return true;
    // A failed write shows in Commit, with its reason.
    WritePendingFrames(error);
    std::string why;
    if (record_.Commit(why)) return true;
    error = "cannot write the recording: " + why;
    return false;
}

double Pilot::Level(const std::string& vessel, const std::string& group) const {
    const auto v = levels_.find(vessel);
    if (v == levels_.end()) return 0;
    const auto g = v->second.find(group);
    return g == v->second.end() ? 0 : g->second;
}

bool Pilot::WritePendingFrames(std::string& error) {
    if (pendingFrames_ == 0) return true;
    const long frames = pendingFrames_;
    // Cleared before the write, so that a later call cannot write the same frames twice.
    pendingFrames_ = 0;
    return WriteLine("step " + std::to_string(frames), error);
}

bool Pilot::WriteLine(const std::string& line, std::string& error) {
    if (!record_.IsOpen()) return true;
    if (!record_.Write(line + '\n')) {
        error = "cannot write the recording " + recordPath_;
        return false;
    }
    return true;
}

}  // namespace app

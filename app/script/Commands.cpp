// Carrying out the action commands of a script.
#include "script/Commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "korvan/Simulation.h"
#include "Platform.h"
#include "ReplacingFile.h"
#include "run/Output.h"
#include "script/Condition.h"
#include "script/Script.h"
#include "StopSignals.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Largest module path the platform layer maps.
constexpr size_t kMaxPathLength = 4096;
// Relative distance from a whole number at which a run's length over the
// step counts as that many frames: far above the rounding of one division.
constexpr double kWholeFrameTolerance = 1e-9;

// Every vessel a command names must exist before the host is asked.
bool NeedVessels(const RunContext& ctx, std::initializer_list<const std::string*> names, std::string& error) {
    for (const std::string* name : names) {
        if (!ctx.sim.Exists(*name)) {
            error = "unknown vessel \"" + *name + "\"";
            return false;
        }
    }
    return true;
}

bool HostResult(bool ok, const sim::Error& err, std::string& error) {
    if (!ok) error = err.message.empty() ? "the host refused the command" : err.message;
    return ok;
}

// Removes a file or an empty folder; one that is not there is already
// removed. Folder trees stay: a script only sets up single files.
bool RemovePath(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    if (!fs::remove(path, ec) || ec) {
        error = "cannot remove " + path + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& path, std::string& error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        error = "cannot make the folder " + path + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    return true;
}

// The path of a `file` command, mapped as the module maps its paths, when it
// names something inside the root folder (the working folder); otherwise
// false with the reason. Checked on the path with every symbolic link it
// passes through resolved, so that neither "..", an absolute path, a
// backslash path nor a link in the root reaches a file outside it.
bool InsideRoot(const std::string& given, std::string& local, std::string& error) {
    const std::string quoted = "\"" + given + "\"";
    local = RootPath(given);
    const fs::path path(local);
    if (path.has_root_name() || path.has_root_directory()) {
        error = quoted + " is an absolute path; file commands take a path relative to the root folder";
        return false;
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::current_path(ec), ec);
    if (ec) {
        error = "cannot tell where the root folder is: " + ec.message();
        return false;
    }
    const fs::path resolved = fs::weakly_canonical(root / path, ec);
    if (ec) {
        error = "cannot tell where " + quoted + " leads: " + ec.message();
        return false;
    }
    auto inside = [&root](const fs::path& p) {
        const fs::path relative = p.lexically_relative(root);
        return !relative.empty() && relative != "." && *relative.begin() != "..";
    };
    if (inside(resolved)) return true;
    const fs::path written = (root / path).lexically_normal().lexically_relative(root);
    if (written.empty() || written == ".") {
        error = quoted + " is the root folder itself; file commands act on what is inside it";
    } else if (inside((root / path).lexically_normal())) {
        error = quoted + " leads outside the root folder through a symbolic link; file commands act inside it only";
    } else {
        error = quoted + " is outside the root folder; file commands act inside it only";
    }
    return false;
}

}  // namespace

// A path relative to the root folder as the module would see it (backslashes,
// letter case matched against what exists). The root is the working folder.
std::string RootPath(const std::string& path) {
    char mapped[kMaxPathLength];
    if (!platform::MapPath(path.c_str(), mapped, sizeof mapped)) return path;
    return mapped;
}

std::string FromStartDir(const std::string& startDir, const std::string& path) {
    if (path.empty() || fs::path(path).is_absolute()) return path;
    return (fs::path(startDir) / path).lexically_normal().string();
}

bool StepFrame(RunContext& ctx, std::string& error) {
    // Asked to stop (Ctrl+C, a kill): no new frame begins, and the frame under
    // way ends before the run does.
    if (platform::StopRequest() != 0) {
        ctx.stopped = true;
        return true;
    }
    // Far enough into a run, a short step adds nothing to the time: frames
    // would go on without time passing, and a run would never end.
    const double t = ctx.sim.SimTime();
    if (!(t + ctx.sim.Dt() > t)) {
        char text[96];
        std::snprintf(text, sizeof text, "a step of %g s no longer advances the simulation time at t=%.17g",
                      ctx.sim.Dt(), t);
        error = text;
        return false;
    }
    ctx.sim.Step();
    ctx.output.Trace(ctx.sim);
    if (ctx.afterFrame && !ctx.afterFrame(error)) return false;
    if (platform::StopRequest() != 0) ctx.stopped = true;
    if (ctx.stopWhenSet) {
        std::string now, why;
        if (!ConditionHolds(ctx.sim, ctx.output, ctx.stopWhen, ctx.stopped, now, why)) {
            error = "--until " + ctx.stopWhen.text + ": " + why;
            return false;
        }
        if (!ctx.stopped && ctx.stopWhen.TimedOut(ctx.sim.SimTime())) {
            char within[64], at[32];
            std::snprintf(within, sizeof within, " did not hold within %g s of simulation time (", ctx.stopWhen.timeout);
            std::snprintf(at, sizeof at, " at t=%.2f)", ctx.sim.SimTime());
            error = "--until " + ctx.stopWhen.text + within + now + at;
            ctx.timedOut = error;
            ctx.timedOutByOption = true;
            return false;
        }
    }
    return true;
}

int64_t FramesFor(double seconds, double dt) {
    // Counted once from the ratio, never from the summed times: a sum of
    // many steps drifts from their product and would add or drop a frame.
    const double frames = seconds / dt;
    // The callers bound both figures; a ratio past what a frame count can
    // hold (or not a number) must still never reach the integer cast.
    if (!(frames > 0)) return 0;
    if (frames >= 9.0e18) return INT64_MAX;
    const double whole = std::round(frames);
    if (std::fabs(frames - whole) <= kWholeFrameTolerance * std::max(1.0, whole)) {
        return static_cast<int64_t>(whole);
    }
    return static_cast<int64_t>(std::ceil(frames));
}

bool RunFor(RunContext& ctx, double seconds, std::string& error) {
    const int64_t frames = FramesFor(seconds, ctx.sim.Dt());
    for (int64_t i = 0; i < frames && !ctx.stopped; ++i) {
        if (!StepFrame(ctx, error)) return false;
    }
    return true;
}

bool RunUntilHolds(RunContext& ctx, const Condition& armed, double start, std::string& error) {
    Condition condition = armed;
    ArmCondition(ctx.output, condition);
    for (;;) {
        bool holds = false;
        std::string now;
        if (!ConditionHolds(ctx.sim, ctx.output, condition, holds, now, error)) return false;
        if (holds || ctx.stopped) return true;
        if (condition.TimedOut(ctx.sim.SimTime() - start)) {
            char within[64], at[32];
            std::snprintf(within, sizeof within, " did not hold within %g s of simulation time (", condition.timeout);
            std::snprintf(at, sizeof at, " at t=%.2f)", ctx.sim.SimTime());
            error = condition.text + within + now + at;
            ctx.timedOut = error;
            return false;
        }
        if (!StepFrame(ctx, error)) return false;
    }
}

namespace {

bool RunUntil(const Command& c, RunContext& ctx, std::string& error) {
    Condition condition;
    if (!ParseCondition(c.args[0].text, condition, error)) return false;
    // The host's name for the vessel must be exact, as everywhere in scripts.
    for (const std::string& vessel : ConditionVessels(condition)) {
        if (!NeedVessels(ctx, {&vessel}, error)) return false;
    }
    return RunUntilHolds(ctx, condition, ctx.sim.SimTime(), error);
}

}  // namespace

bool ExecuteCommand(const Command& c, RunContext& ctx, std::string& error) {
    sim::Simulation& sim = ctx.sim;
    sim::Error err;
    const std::vector<Arg>& a = c.args;
    switch (c.op) {
    case Op::Dt:
        sim.SetDt(a[0].number);
        return true;
    case Op::Step: {
        const long frames = a.empty() ? 1 : a[0].integer;
        for (long i = 0; i < frames && !ctx.stopped; ++i) {
            if (!StepFrame(ctx, error)) return false;
        }
        return true;
    }
    case Op::Run:
        return RunFor(ctx, a[0].number, error);
    case Op::Focus:
        return NeedVessels(ctx, {&a[0].text}, error) && HostResult(sim.SetFocus(a[0].text, err), err, error);
    case Op::Key: {
        int result = 0;
        if (!HostResult(sim.PressKey(a[0].keyCode, a[0].modifiers, result, err), err, error)) return false;
        ctx.keyPressed = true;
        ctx.lastKeyResult = result;
        return true;
    }
    case Op::Input: {
        bool accepted = false;
        return HostResult(sim.AnswerInputBox(a[0].text, accepted, err), err, error);
    }
    case Op::Escape:
        return HostResult(sim.EscapeInputBox(err), err, error);
    case Op::Thrust:
        return NeedVessels(ctx, {&a[0].text}, error) &&
               HostResult(sim.SetGroupLevel(a[0].text, a[1].text, a[2].number, err), err, error);
    case Op::Thruster:
        return NeedVessels(ctx, {&a[0].text}, error) &&
               HostResult(sim.SetThrusterLevel(a[0].text, static_cast<int>(a[1].integer), a[2].number, err), err,
                          error);
    case Op::Spawn: {
        const sim::Vec3 pos = a.size() > 2 ? VecArgs(c, 2) : sim::Vec3{};
        return HostResult(sim.Spawn(a[0].text, a[1].text, pos, err), err, error);
    }
    case Op::Place:
        return NeedVessels(ctx, {&a[0].text, &a[1].text}, error) &&
               HostResult(sim.Place(a[0].text, a[1].text, VecArgs(c, 2), err), err, error);
    case Op::Move:
        return NeedVessels(ctx, {&a[0].text}, error) &&
               HostResult(sim.Move(a[0].text, VecArgs(c, 1), err), err, error);
    case Op::Velocity:
        return NeedVessels(ctx, {&a[0].text}, error) &&
               HostResult(sim.SetVelocity(a[0].text, VecArgs(c, 1), err), err, error);
    case Op::Spin:
        return NeedVessels(ctx, {&a[0].text}, error) &&
               HostResult(sim.SetAngularVelocity(a[0].text, VecArgs(c, 1), err), err, error);
    case Op::Dock:
        return NeedVessels(ctx, {&a[0].text, &a[1].text}, error) &&
               HostResult(sim.Dock(a[0].text, a[1].text, err), err, error);
    case Op::Undock:
        return NeedVessels(ctx, {&a[0].text}, error) && HostResult(sim.Undock(a[0].text, err), err, error);
    case Op::Delete:
        return NeedVessels(ctx, {&a[0].text}, error) && HostResult(sim.Delete(a[0].text, err), err, error);
    case Op::Save:
        return HostResult(sim.SaveScenarioFile(FromStartDir(ctx.startDir, a[0].text), err), err, error);
    case Op::FileWrite: {
        std::string path;
        return InsideRoot(a[0].text, path, error) && platform::ReplaceFileText(path, a[1].text, error);
    }
    case Op::FileRemove: {
        std::string path;
        return InsideRoot(a[0].text, path, error) && RemovePath(path, error);
    }
    case Op::FileMkdir: {
        std::string path;
        return InsideRoot(a[0].text, path, error) && MakeFolder(path, error);
    }
    case Op::Until:
        return RunUntil(c, ctx, error);
    case Op::ExpectHud:
    case Op::ExpectHudAt:
    case Op::ExpectDebug:
    case Op::ExpectDebugStarts:
    case Op::ExpectLine:
    case Op::ExpectNoLine:
    case Op::ExpectLines:
    case Op::ExpectVessel:
    case Op::ExpectNoVessel:
    case Op::ExpectVessels:
    case Op::ExpectFocus:
    case Op::ExpectAnim:
    case Op::ExpectMesh:
    case Op::ExpectThruster:
    case Op::ExpectPropellant:
    case Op::ExpectEmptyMass:
    case Op::ExpectAttach:
    case Op::ExpectKeyResult:
    case Op::ExpectInputBox:
    case Op::ExpectFile:
    case Op::ExpectGround:
    case Op::ExpectOffset:
    case Op::ExpectVelocity:
    case Op::ExpectRecord:
    case Op::ExpectValue:
        error = c.name + " is an expectation, not an action";
        return false;
    }
    return true;
}

}  // namespace app

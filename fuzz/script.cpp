// korvan-sim scripts, any text: the parser either refuses with a file and a
// line or gives commands, which then run against a small scenario. A run is
// bounded (an input stops before its frames would pass kFrameBudget), and
// file commands are kept to plain names inside the simulator folder.
#include <cmath>
#include <unistd.h>

#include "FuzzSupport.h"
#include "korvan/Simulation.h"
#include "run/Output.h"
#include "script/Commands.h"
#include "script/Expectations.h"
#include "script/Script.h"

namespace {

// Frames one input may run: a few simulated seconds at the default step.
const double kFrameBudget = 250;

const char* const kScenario =
    "BEGIN_SHIPS\n"
    "KV1:KORVAN3\n"
    "  STATUS Landed\n"
    "  RPOS 0 1.2345 0\n"
    "  UMMUCREW Capt-Ann-30-70-70\n"
    "  UMMUCREW Sci-Ben-41-66-82\n"
    "END\n"
    "S1:Station\n"
    "  RPOS 0 10 20\n"
    "END\n"
    "END_SHIPS\n";

// A path that stays in the current folder.
bool PlainName(const std::string& path) {
    return !path.empty() && path != "." && path != ".." && path.find_first_of("/\\") == std::string::npos;
}

// The frames a command would run, for the budget.
double FramesOf(const app::Command& c, double dt) {
    if (c.op == app::Op::Step) return c.args.empty() ? 1 : static_cast<double>(c.args[0].integer);
    if (c.op == app::Op::Run) return std::ceil(c.args[0].number / dt) + 1;
    return 0;
}

bool TouchesFiles(app::Op op) {
    return op == app::Op::Save || op == app::Op::FileWrite || op == app::Op::FileRemove || op == app::Op::FileMkdir ||
           op == app::Op::ExpectFile || op == app::Op::ExpectRecord;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    std::vector<app::Command> commands;
    app::ScriptError error;
    if (!app::ParseScript(fuzz::Text(data, size), "fuzz.ksim", commands, error)) {
        if (error.line < 1 || error.message.empty()) fuzz::Finding("a refusal without line or message", error.Format());
        return 0;
    }

    auto simulation = fuzz::NewSimulation();
    sim::Error err;
    if (!simulation->LoadScenarioText(kScenario, "fuzz.scn", err)) fuzz::Finding("the fixed scenario did not load", err.message);
    app::Output output(true);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) fuzz::Finding("no current folder", "");
    app::RunContext ctx{*simulation, output, cwd};
    double frames = 0;
    for (const app::Command& c : commands) {
        if (TouchesFiles(c.op) && !PlainName(c.args[0].text)) continue;
        frames += FramesOf(c, simulation->Dt());
        if (frames > kFrameBudget) break;
        if (app::IsExpectation(c.op)) {
            app::CheckExpectation(c, ctx);
            continue;
        }
        std::string message;
        if (!app::ExecuteCommand(c, ctx, message)) {
            if (message.empty()) fuzz::Finding("a command failed without a message", c.name);
            break;  // the run stops here with exit status 2
        }
    }
    return 0;
}

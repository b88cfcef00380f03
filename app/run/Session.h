// What every korvan-sim command that flies a scenario sets up before the
// first frame, and takes down after the last: the root folder, the output
// files, the host with its scenario loaded. `run` drives a session from a
// script, `fly` from the keyboard; the session is the same.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "korvan/Simulation.h"
#include "Options.h"
#include "run/Output.h"
#include "script/Commands.h"

namespace app {

// The simulator's working folder for a run: the one given, or a fresh
// temporary one laid out with the crew add-on installed. The runner works
// inside it and leaves it (removing a temporary one) when the run ends.
class RootFolder {
public:
    explicit RootFolder(std::string startDir) : startDir_(std::move(startDir)) {}
    ~RootFolder();
    RootFolder(const RootFolder&) = delete;
    RootFolder& operator=(const RootFolder&) = delete;

    // `given` is the folder as the user named it (empty: a temporary one),
    // `dir` the same made absolute.
    bool Enter(const std::string& given, std::string dir, std::string& error);
    // The folder entered, absolute; empty before.
    const std::string& Dir() const { return dir_; }

private:
    bool MakeTemporary(std::string& dir, std::string& error);

    std::string startDir_;
    std::string temporary_;
    std::string dir_;
    bool entered_ = false;
};

class Session {
public:
    // `startDir`: the absolute folder the runner was started in.
    Session(const std::string& startDir, bool quiet) : startDir_(startDir), output_(quiet), root_(startDir) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the scenario, opens the event and trace files, enters the root
    // folder, starts the host and loads the scenario into it. False with a
    // message naming what was wrong.
    bool Open(const RunOptions& options, std::string& error);

    sim::Simulation& Sim() { return *sim_; }
    Output& Out() { return output_; }
    RunContext& Context() { return *ctx_; }
    const std::string& StartDir() const { return startDir_; }
    // The root folder the session works in (absolute).
    const std::string& RootDir() const { return root_.Dir(); }

private:
    std::string startDir_;
    Output output_;
    RootFolder root_;
    // Declared after the root folder: the host and its modules are gone
    // before the folder is left and removed.
    std::unique_ptr<sim::Simulation> sim_;
    std::optional<RunContext> ctx_;
};

}  // namespace app

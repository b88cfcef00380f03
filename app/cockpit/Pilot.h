// What a person at the controls does, carried out as script lines through
// the runner's own commands, so that a flight by hand and a script run differ
// only in pacing. A recording of it is a korvan-sim script that replays the
// flight frame for frame.
#pragma once

#include <map>
#include <string>

#include "ReplacingFile.h"
#include "script/Commands.h"

namespace app {

// A text as a double-quoted script argument ("\"" and "\\" escaped).
std::string QuoteArg(const std::string& text);

class Pilot {
public:
    explicit Pilot(RunContext& ctx) : ctx_(ctx) {}
    Pilot(const Pilot&) = delete;
    Pilot& operator=(const Pilot&) = delete;

    // Starts writing what is done to a script file (an absolute path);
    // `header` is written first, as comment lines. False with a message when
    // the file cannot be written. The recording takes the place of a file of
    // that name at Finish; until then, and if it fails, that file stays.
    bool Record(const std::string& path, const std::string& header, std::string& error);

    // Runs frames as the `step` command does; a recording gathers the frames
    // between two actions into one `step N` line.
    bool Step(long frames, std::string& error);

    // Sets the step of the frames that follow, as the `dt` command does; a
    // recording holds it as a `dt` line between the frames before and after.
    bool SetStep(double dt, std::string& error);

    // Carries out one script line. Actions run and are recorded; an
    // expectation is checked and its outcome put into `report` (it changes
    // nothing, so it is not recorded). False with `error` for a line that
    // does not parse or cannot be done; nothing is recorded then.
    bool Do(const std::string& line, std::string& report, std::string& error);

    // Writes the frames run since the last action and puts the recording in
    // place.
    bool Finish(std::string& error);

    // Level the pilot set on a thruster group of a vessel (0 when never set).
    double Level(const std::string& vessel, const std::string& group) const;

private:
    bool WritePendingFrames(std::string& error);
    bool WriteLine(const std::string& line, std::string& error);

    RunContext& ctx_;
    platform::ReplacingFile record_;
    std::string recordPath_;
    long pendingFrames_ = 0;  // run since the last recorded line
    std::map<std::string, std::map<std::string, double>> levels_;
};

}  // namespace app

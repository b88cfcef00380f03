// A run's results as JUnit XML, the format CI services read: one test suite
// for the script, one test case per expectation (a failure names the script
// line, what was expected and what was found), an error for a run that could
// not go on, and the final values asked for as properties of the suite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReplacingFile.h"
#include "korvan/Simulation.h"
#include "script/Script.h"

namespace app {

class JUnitReport {
public:
    // `suite`: the script as the user named it (or what ran instead of one).
    // `collect`: quantities "QUANTITY(VESSEL)" whose final values the report keeps.
    JUnitReport(std::string suite, std::vector<std::string> collect, uint64_t seed);

    // One expectation checked at simTime.
    void Expectation(const Command& command, bool held, const std::string& expected, const std::string& found,
                     double simTime);
    // An error that ended the run.
    void Error(const std::string& message);
    // Reads the collected quantities from the simulation as it stands now
    // (a quantity without a value, or an unknown one, is kept as empty).
    void Collect(sim::Simulation& sim);
    // Writes the report over `path` (absolute) without losing an old file,
    // on the disk before returning or (OnDisk::Later) when the caller
    // flushes it.
    bool Write(const std::string& path, platform::ReplacingFile::OnDisk when, std::string& error) const;

    // The XML text.
    std::string Text() const;

private:
    struct Case {
        std::string name;
        std::string file;
        int line = 0;
        bool held = true;
        std::string message;  // of a failure
    };
    std::string suite_;
    std::vector<std::string> collect_;
    std::vector<std::string> collected_;  // one per collect_, after Collect
    bool hasCollected_ = false;
    uint64_t seed_;
    std::vector<Case> cases_;
    std::vector<std::string> errors_;
};

// The text "QUANTITY(VESSEL)" split into its parts; false when not of that form.
bool SplitCollect(const std::string& text, std::string& quantity, std::string& vessel);

// A final value as reports and tables write it: shortest text that reads
// back to the same number.
std::string CollectedNumber(double value);

}  // namespace app

// What a sweep keeps: each case's result (its own file, written in one step
// when the case ends, so that a killed sweep loses no finished case), the
// table of all cases, the JUnit report of all cases and the manifest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ReplacingFile.h"
#include "sweep/SweepFile.h"

namespace app {

// The files of one sweep's output folder.
struct SweepPaths {
    std::string dir;  // absolute
    std::string CaseDir(const std::string& name) const { return dir + "/cases/" + name; }
    std::string Result(const std::string& name) const { return CaseDir(name) + "/result.json"; }
    std::string Table() const { return dir + "/results.csv"; }
    std::string JUnit() const { return dir + "/junit.xml"; }
    std::string Manifest() const { return dir + "/manifest.json"; }
    std::string SlurmScript() const { return dir + "/sweep.sbatch"; }
};

// Name of a case's own JUnit report in its folder.
extern const char* const kCaseJUnit;

struct CaseResult {
    std::string name;
    uint64_t seed = 0;
    std::vector<std::string> values;  // the parameters'
    std::string exitStatus;           // "0", "1", "2", "signal 9"
    bool counted = false;             // the run wrote its report
    int passed = 0, failed = 0;       // expectations
    std::vector<std::string> collected;  // one per collected quantity; empty: no value
    double wallSeconds = 0;
    std::string fingerprint;  // of the case's inputs and options
};

// The result takes its place whole, in one step, either way; `when` says
// whether it is on the disk before this returns or when the caller flushes it.
bool WriteCaseResult(const std::string& path, const CaseResult& result, const std::vector<std::string>& collect,
                     platform::ReplacingFile::OnDisk when, std::string& error);
// False when there is none, or it is unreadable (error says so then).
bool ReadCaseResult(const std::string& path, CaseResult& result, std::vector<std::string>& collect,
                    std::string& error);

// Fills the counts and the collected values from the run's JUnit report.
void ReadRunReport(const std::string& path, const std::vector<std::string>& collect, CaseResult& result);

// results.csv: a row per case in the sweep's order (a case without a result
// says "not run"), the wall time last.
std::string ResultsTable(const Sweep& sweep, const std::vector<std::optional<CaseResult>>& results,
                         const std::vector<std::string>& collect);
// One JUnit report of every case: each run's suite, named after its case.
std::string SweepJUnit(const Sweep& sweep, const SweepPaths& paths,
                       const std::vector<std::optional<CaseResult>>& results);

}  // namespace app

// korvan-sim sweep: many cases of a scenario, each run by `korvan-sim run`
// in a process of its own, N at a time, on a Slurm cluster, or case by case
// for another engine (Dask) that gathers the table afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sweep/DiskFlusher.h"
#include "sweep/Results.h"
#include "sweep/SweepFile.h"

namespace app {

// The command line of `korvan-sim sweep`.
struct SweepOptions {
    std::string file;
    std::string out;
    int jobs = 0;  // 0: the machine's cores
    std::vector<std::string> collect;
    bool save = false, trace = false, events = false;
    std::string traceEvery;
    std::string modulesDir;
    bool resume = false;
    std::string only;    // --case
    std::string gather;  // --gather DIR
    bool slurm = false, submit = false;
    std::vector<std::string> slurmOptions;  // more #SBATCH lines
    bool list = false;
    std::vector<std::string> commandLine;  // as given, for the manifest
};

int SweepMain(int argc, char** argv);

// What running the cases needs besides the options.
struct SweepRun {
    const SweepOptions& options;
    const Sweep& sweep;
    SweepPaths paths;
    std::string program;  // this program's own path
    // What runs each case: korvan-sim-run beside this program (the runner
    // alone, quicker to start), or this program where it is missing.
    std::string runner;
};

// A case's scenario and script as it runs them: read and substituted.
bool CaseInputs(const SweepRun& run, const SweepCase& c, std::string& scenarioText, std::string& scriptText,
                std::string& error);
// The fingerprint of a case: its substituted inputs, its seed and what the
// sweep asks of its run. A result with another fingerprint is stale.
std::string CaseFingerprint(const SweepRun& run, const SweepCase& c, const std::string& scenarioText,
                            const std::string& scriptText);

// Runs the cases at `indices` (places in sweep.cases) N at a time, each
// result put in place when its case ends and handed to `flusher` with the
// run's report; `started` is called once the first runs are under way (for
// work they need not wait for). Returns false when the sweep was
// interrupted (SIGINT, SIGTERM: the running cases are stopped) or a case
// could not be started, with error saying which.
bool RunCases(const SweepRun& run, const std::vector<size_t>& indices, int jobs, bool progressBar,
              DiskFlusher& flusher, std::vector<std::optional<CaseResult>>& results, bool& interrupted,
              std::string& error, std::function<void()> started = nullptr);

// manifest.json: the program's version and commit and the module's date and
// version (as `korvan-sim --version` reads them, of the module the cases
// load), the command line, the SHA-256 of every input and each case's seed.
bool WriteManifest(const SweepRun& run, std::string& error);
// The collected quantities a manifest names (for --gather without --collect).
bool ManifestCollect(const SweepPaths& paths, std::vector<std::string>& collect);

// --slurm: the job-array script of the cases at `indices` (places in
// sweep.cases, in order); with submit, handed to sbatch.
bool WriteSlurmScript(const SweepRun& run, const std::vector<size_t>& indices, std::string& error);
bool SubmitSlurmScript(const SweepRun& run, std::string& error);

}  // namespace app

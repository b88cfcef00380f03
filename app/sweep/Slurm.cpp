// A sweep as a Slurm job array: array task i runs case i (counting from 1 in
// the sweep's order) through `korvan-sim sweep FILE --case i`, each writing
// its result into the shared output folder; `--gather` makes the table.
#include <filesystem>
#include <iostream>

#include "ChildProcess.h"
#include "ReplacingFile.h"
#include "sweep/Sweep.h"

namespace app {

namespace {

// A word for the shell, in single quotes.
std::string Quoted(const std::string& text) {
    // Inside single quotes the shell takes every character as it stands except the quote itself,
    // so that alone is rewritten: the string is closed, an escaped quote added and the string
    // opened again. The text it's becomes 'it'\''s', and an empty text becomes '', which is still
    // one argument.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Slurm's array of task numbers: places from 1, runs of three or more
// consecutive places as ranges ("1-4,7,9-12").
std::string ArrayTasks(const std::vector<size_t>& indices) {
    std::string tasks;
    // The places must come in ascending order, since a run grows only while the next index is one
    // higher. For {0,1,2,3,6,8,9} the result is "1-4,7,9,10": four in a row become a range, a pair
    // stays two numbers.
    for (size_t i = 0; i < indices.size();) {
        size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
        if (!tasks.empty()) tasks += ",";
        tasks += std::to_string(indices[i] + 1);
        if (j >= i + 2) {
            tasks += "-" + std::to_string(indices[j] + 1);
        } else if (j == i + 1) {
            tasks += "," + std::to_string(indices[j] + 1);
        }
        i = j + 1;
    }
    return tasks;
}

}  // namespace

bool WriteSlurmScript(const SweepRun& run, const std::vector<size_t>& indices, std::string& error) {
    const SweepOptions& o = run.options;
    // Options are checked before anything is written. A line end inside one would close its
    // #SBATCH line and turn the rest into a line of the script.
    for (const std::string& option : o.slurmOptions) {
        if (option.find('\n') != std::string::npos || option.compare(0, 1, "-") != 0) {
            error = "--slurm-option: one sbatch option such as --partition=short, not \"" + option + "\"";
            return false;
        }
    }
    std::error_code ec;
    // This folder receives the tasks' output files named in --output below, so it has to exist
    // before a task starts. A folder that is there already is no error.
    std::filesystem::create_directories(run.paths.dir + "/slurm", ec);
    if (ec) {
        error = "cannot make " + run.paths.dir + "/slurm: " + ec.message();
        return false;
    }
    std::string s = "#!/bin/bash\n";
    // A comment ends at a line end: none may come from a path.
    std::string path = run.sweep.path;
    for (char& c : path) {
        if (c == '\n' || c == '\r') c = '?';
    }
    s += "# Written by korvan-sim sweep --slurm: one array task per case of\n# " + path + "\n";
    s += "#SBATCH --job-name=korvan-sweep\n";
    const std::string array = ArrayTasks(indices);
    s += "#SBATCH --array=" + array + "\n";
    s += "#SBATCH --ntasks=1\n#SBATCH --cpus-per-task=1\n";
    s += "#SBATCH --output=" + run.paths.dir + "/slurm/%A_%a.out\n";
    // sbatch stops reading #SBATCH lines at the first command, so these have to stay above set
    // -eu.
    for (const std::string& option : o.slurmOptions) s += "#SBATCH " + option + "\n";
    s += "#\n# Array task i runs case i of the sweep, in its order";
    s += indices.size() < run.sweep.cases.size() ? " (those without a result yet):\n" : ":\n";
    for (size_t i : indices) s += "#   " + std::to_string(i + 1) + "  " + run.sweep.cases[i].name + "\n";
    // RunSweep makes the sweep's path, the results folder and the modules folder absolute, so the
    // task does not depend on the directory it starts in. The task number stays in double quotes
    // because the shell must expand it when the task runs. With exec, the task ends with the
    // case's own exit status.
    s += "set -eu\nexec " + Quoted(run.program) + " sweep " + Quoted(run.sweep.path) +
         " --case \"$SLURM_ARRAY_TASK_ID\" --out " + Quoted(run.paths.dir);
    for (const std::string& q : o.collect) s += " --collect " + Quoted(q);
    if (o.save) s += " --save";
    if (o.trace) s += " --trace";
    if (o.trace && !o.traceEvery.empty()) s += " --trace-every " + Quoted(o.traceEvery);
    if (o.events) s += " --events";
    if (!o.modulesDir.empty()) s += " --modules " + Quoted(o.modulesDir);
    s += "\n";
    if (!platform::ReplaceFileText(run.paths.SlurmScript(), s, error)) return false;
    // The execute bit is a convenience for running the script by hand; failing to set it does not
    // fail the call.
    std::filesystem::permissions(run.paths.SlurmScript(), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add, ec);
    std::cout << "sweep: wrote " << run.paths.SlurmScript() << " (" << indices.size() << " array tasks";
    if (indices.size() < run.sweep.cases.size()) std::cout << ", the cases " << array;
    std::cout << "); when they are done: korvan-sim sweep " << run.sweep.file << " --gather " << run.paths.dir
              << "\n";
    return true;
}

bool SubmitSlurmScript(const SweepRun& run, std::string& error) {
    std::string out;
    platform::ChildEnd end;
    // With --parsable sbatch prints the job's number without a sentence around it, so the output
    // can go straight into the message below once its line end is cut.
    if (!platform::RunCapture({"sbatch", "--parsable", run.paths.SlurmScript()}, out, end, error)) return false;
    if (end.signalled || end.code != 0) {
        error = "sbatch refused " + run.paths.SlurmScript() + " (exit status " + end.Text() + ")";
        return false;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    std::cout << "sweep: submitted job " << out << "\n";
    return true;
}

}  // namespace app

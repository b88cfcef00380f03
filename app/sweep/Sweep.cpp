// korvan-sim sweep: its command line and its ways of running the cases.
#include "sweep/Sweep.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "ChildProcess.h"
#include "Executable.h"
#include "ExitStatus.h"
#include "Options.h"
#include "ReplacingFile.h"
#include "run/JUnitReport.h"
#include "run/Output.h"
#include "script/Condition.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Exit status of a sweep stopped by SIGINT or SIGTERM (as shells report one).
constexpr int kExitInterrupted = 130;
// Failed cases named in the closing line; more are in the table.
constexpr size_t kNamedFailures = 10;

// The text promises things that are decided elsewhere, such as exit statuses, file names, columns
// and case numbers counted from 1, so a change to any of those has to be made here too.
const char* const kSweepFooter = R"(
A sweep file is a table or a generator (docs/sweeps.md has both in full):

  case,scenario,script,seed,height,hover      a CSV table: one case per row, paths relative to the
  low,moon.scn,land.ksim,1,20,0.0268          sweep file, an empty scenario the built-in default; each
  high,moon.scn,land.ksim,2,60,0.0268         parameter column is substituted for ${NAME} in the
                                              case's script and scenario (${case}, ${seed} too)

  scenario moon.scn                           a generator: grid (every combination of values or
  script land.ksim                            range FROM TO POINTS), monte-carlo N or latin-hypercube N
  seed 2026                                   (uniform LOW HIGH, normal MEAN DEVIATION, choice A B..)
  monte-carlo 20                              with a base seed; case i gets its own seed from it,
  param height uniform 20 60                  the same on every machine and in every order
  param hover normal 0.0268 0.0004

Each case runs as `korvan-sim-run run` (the `run` command alone, installed beside korvan-sim)
in its own process and folder, DIR/cases/NAME/, where its substituted script and scenario, its
junit.xml, stdout.txt and stderr.txt (and with --save, --trace, --events: final.scn, trace.csv,
events.jsonl) are kept, with result.json written in one step when it ends; root/ there is its
simulator folder (--root), kept with what the run left. DIR/results.csv has a row per case: case,
the parameters, seed, exit_status (0, 1, 2 or "signal N" for a run a signal ended),
expectations_passed, expectations_failed, one column per --collect (the value at the end of the
run; empty where it has none) and wall_time_s last. DIR/junit.xml holds every case's
expectations, DIR/manifest.json the program's and the module's versions, the command line, the
SHA-256 of every input and each case's seed.

Slurm: --slurm writes DIR/sweep.sbatch, a job array whose task i runs case i (from 1, in the
sweep's order) as `korvan-sim sweep FILE --case i --out DIR`; with --resume, an array of only the
cases without a result (--array=3,7,9); --submit hands it to sbatch; then
`korvan-sim sweep FILE --gather DIR` makes the table. From Python: korvan3.sweep(...) with Dask.

Exit status: 0 every case passed, 1 a case failed or has not run, 2 bad usage or an unreadable
file, 130 interrupted (--resume goes on).)";

// On false the program is to end with exitStatus; on true the options agree with each other and
// RunSweep need not check their combinations again.
bool ParseSweepCommandLine(int argc, char** argv, SweepOptions& o, int& exitStatus) {
    CLI::App app{"korvan-sim sweep: run many cases of a scenario, each in a process of its own.", "korvan-sim sweep"};
    app.allow_windows_style_options(false);
    app.footer(kSweepFooter);
    app.add_option("FILE", o.file, "The sweep file: a CSV table of cases or a generator.")->type_name("FILE")->required();
    app.add_option("-j,--jobs", o.jobs, "Cases run at a time (default: the cores this process may use).")
        ->type_name("N")
        ->check(CLI::Range(1, 4096));
    app.add_option("--out", o.out, "Folder of the sweep's results (made when missing).")->type_name("DIR");
    app.add_option("--collect", o.collect, "Final values to tabulate, e.g. \"altitude(KV1)\" \"crew(KV1)\".")
        ->type_name("QUANTITY(VESSEL)");
    app.add_flag("--save", o.save, "Keep each case's scenario at the end of its run (final.scn).");
    app.add_flag("--trace", o.trace, "Keep each case's trace (trace.csv).");
    app.add_option("--trace-every", o.traceEvery, "With --trace: rows every N frames or S seconds (\"Ss\").")
        ->type_name("N|Ss");
    app.add_flag("--events", o.events, "Keep each case's events (events.jsonl).");
    app.add_option("--modules", o.modulesDir, "Folder of the vessel modules, handed to each run.")->type_name("DIR");
    app.add_flag("--resume", o.resume,
                 "Go on with the sweep in DIR: cases with a result are not run again (with --slurm: not submitted).");
    app.add_option("--case", o.only,
                   "Run one case alone (a name, or its place from 1), writing its result into DIR, as the "
                   "Slurm and Dask tasks do.")
        ->type_name("NAME|N");
    app.add_option("--gather", o.gather, "Make results.csv and junit.xml of the results in DIR and say what is "
                                         "missing.")
        ->type_name("DIR");
    app.add_flag("--slurm", o.slurm, "Write DIR/sweep.sbatch, a Slurm job array of the cases, instead of running them.");
    app.add_flag("--submit", o.submit, "With --slurm: hand the script to sbatch.");
    // A CLI11 option that fills a vector takes as many words as follow it. Limiting this one to a
    // single word per use keeps it from swallowing the FILE after it; several options mean
    // repeating the flag.
    app.add_option("--slurm-option", o.slurmOptions, "An sbatch option for the script, e.g. --partition=short.")
        ->type_name("OPTION")
        ->allow_extra_args(false);
    app.add_flag("--list", o.list, "Print the names of the cases, one per line, and stop.");
    // The first word is passed over for the parser but kept in commandLine below, which records
    // the whole line.
    if (!ParseOrExit(app, argc - 1, argv + 1, exitStatus)) return false;
    auto refuse = [&](const std::string& message) {
        std::cerr << "korvan-sim sweep: " << message << "\nRun with --help for more information.\n";
        exitStatus = kExitError;
        return false;
    };
    // RunSweep takes the first of these modes that it finds set, so two together would silently
    // drop one. None of them set means running the cases here.
    const int modes = (o.list ? 1 : 0) + (o.gather.empty() ? 0 : 1) + (o.only.empty() ? 0 : 1) + (o.slurm ? 1 : 0);
    if (modes > 1) return refuse("--list, --gather, --case and --slurm go alone");
    if (o.submit && !o.slurm) return refuse("--submit needs --slurm");
    // From here on o.out is the folder in every mode, and o.gather serves as the sign that
    // gathering was asked for. Naming the same folder in both options is accepted.
    if (!o.gather.empty()) {
        if (!o.out.empty() && o.out != o.gather) return refuse("--gather DIR takes no other --out");
        o.out = o.gather;
    }
    if (!o.list && o.out.empty()) return refuse("--out DIR is needed: the folder of the results");
    if (!o.traceEvery.empty() && !o.trace) return refuse("--trace-every needs --trace");
    // A mistyped quantity is refused now, before any case has spent time running.
    for (const std::string& q : o.collect) {
        std::string quantity, vessel;
        if (!SplitCollect(q, quantity, vessel) || !IsQuantity(quantity)) {
            return refuse("--collect: \"" + q + "\" is not QUANTITY(VESSEL) of a known quantity (see run --help)");
        }
    }
    // Only the check matters here: the parsed value is dropped, and the text is handed on as it
    // was written.
    if (!o.traceEvery.empty()) {
        TraceEvery every;
        std::string error;
        if (!ParseTraceEvery(o.traceEvery, every, error)) return refuse(error);
    }
    // The range check on --jobs refuses a 0 that was typed, so 0 here means that the option was
    // not given.
    if (o.jobs == 0) o.jobs = platform::UsableProcessors();
    for (int i = 0; i < argc; ++i) o.commandLine.push_back(argv[i]);
    return true;
}

// Empty stays empty because later code reads an empty modules folder as "not given". The normal
// form is worked out from the text alone, so ".." is removed without following symbolic links.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    return path.empty() ? path : fs::absolute(path, ec).lexically_normal().string();
}

// korvan-sim-run beside the program, built and installed with it; the
// program itself where it is not there.
std::string RunnerBeside(const std::string& program) {
    // An error while looking counts as the runner not being there, and the program itself is used
    // instead.
    std::error_code ec;
    const fs::path runner = fs::path(program).parent_path() / "korvan-sim-run";
    return fs::is_regular_file(runner, ec) ? runner.string() : program;
}

// The result of each case that has one, matching the case as the sweep
// file defines it now.
std::vector<std::optional<CaseResult>> ReadResults(const SweepRun& run, const std::vector<std::string>& collect,
                                                   bool& readError) {
    // Entry i belongs to sweep.cases[i]. An entry left empty means that the case has no usable
    // result, which Conclude counts as not run.
    std::vector<std::optional<CaseResult>> results(run.sweep.cases.size());
    readError = false;
    for (size_t i = 0; i < run.sweep.cases.size(); ++i) {
        const SweepCase& c = run.sweep.cases[i];
        CaseResult r;
        std::vector<std::string> theirs;
        std::string error;
        // A false return with an empty error is taken as a case without a result yet and passed
        // over quietly; a message means that a result was there but could not be read.
        if (!ReadCaseResult(run.paths.Result(c.name), r, theirs, error)) {
            if (!error.empty()) {
                std::cerr << "korvan-sim sweep: " << error << '\n';
                readError = true;
            }
            continue;
        }
        // The sweep file may have changed since the case ran, and a name alone would then match a
        // result made with other inputs. Seed and values are compared here; the fingerprint is
        // compared only when RunSweep resumes.
        if (r.seed != c.seed || r.values != c.values) {
            std::cerr << "korvan-sim sweep: " << run.paths.Result(c.name) << ": of another case " << c.name
                      << " (another seed or other values): not taken\n";
            continue;
        }
        // The collected values in the order asked for now.
        std::vector<std::string> ordered;
        // Columns are matched by name, not by position. If the result holds A and B and the sweep
        // now asks for B and C, the row becomes B's value and an empty text. Each asked quantity
        // adds exactly one entry, so rows stay in line with the table's header.
        for (const std::string& q : collect) {
            std::string value;
            for (size_t k = 0; k < theirs.size() && k < r.collected.size(); ++k) {
                if (theirs[k] == q) value = r.collected[k];
            }
            ordered.push_back(value);
        }
        r.collected = ordered;
        results[i] = r;
    }
    return results;
}

// results.csv and junit.xml, put on the disk with what `flusher` still
// holds (the last cases' results), all before this returns; prints the
// closing line. Returns the exit status.
int Conclude(const SweepRun& run, const std::vector<std::optional<CaseResult>>& results,
             const std::vector<std::string>& collect, DiskFlusher& flusher) {
    using OnDisk = platform::ReplacingFile::OnDisk;
    std::string error;
    const bool written = platform::ReplaceFileText(run.paths.Table(), ResultsTable(run.sweep, results, collect),
                                                   error, OnDisk::Later) &&
                         platform::ReplaceFileText(run.paths.JUnit(), SweepJUnit(run.sweep, run.paths, results),
                                                   error, OnDisk::Later);
    if (written) {
        flusher.Add({run.paths.Table()});
        flusher.Add({run.paths.JUnit()});
    }
    std::string flushError;
    // The flusher is finished even when a table could not be written, because it may still hold
    // the results of the last cases. If both steps fail, the message about writing is the one
    // shown.
    const bool flushed = flusher.Finish(flushError);
    if (!written || !flushed) {
        std::cerr << "korvan-sim sweep: " << (written ? flushError : error) << '\n';
        return kExitError;
    }
    size_t passed = 0, missing = 0;
    std::vector<std::string> failed;
    for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i]) {
            ++missing;
        } else if (results[i]->exitStatus == "0") {
            ++passed;
        } else {
            failed.push_back(run.sweep.cases[i].name + " (" + results[i]->exitStatus + ")");
        }
    }
    std::cout << "sweep: " << results.size() << " cases, " << passed << " passed, " << failed.size() << " failed";
    if (missing > 0) std::cout << ", " << missing << " not run";
    for (size_t i = 0; i < failed.size() && i < kNamedFailures; ++i) std::cout << (i == 0 ? ": " : ", ") << failed[i];
    if (failed.size() > kNamedFailures) std::cout << ", ...";
    std::cout << "\nsweep: results in " << run.paths.Table() << "\n";
    // A case that has not run also keeps the sweep from ending with success, so a script can trust
    // kExitOk to mean that every case passed.
    return failed.empty() && missing == 0 ? kExitOk : kExitExpectFailed;
}

// True unless the case's run wrote a report that no longer reads (a power
// cut may leave a file not yet flushed empty): the sweep's junit.xml is
// made of the reports, so such a case runs again.
bool ReportReads(const SweepPaths& paths, const SweepCase& c, const CaseResult& r) {
    // A result that was not counted passes without a look at its report. Otherwise the report is
    // read into a throwaway result, and whether that one is counted gives the answer.
    if (!r.counted) return true;
    CaseResult check;
    ReadRunReport(paths.CaseDir(c.name) + "/" + kCaseJUnit, {}, check);
    return check.counted;
}

// A folder that holds a sweep already is only gone on with.
bool HoldsSweep(const SweepPaths& paths) {
    std::error_code ec;
    // One of the three is enough. A sweep that stopped early may have a cases folder but no table
    // or manifest yet.
    return fs::exists(paths.Manifest(), ec) || fs::exists(paths.Table(), ec) || fs::exists(paths.dir + "/cases", ec);
}

// Listing, gathering and a single case each return early; what remains is a whole sweep, either
// written as a Slurm script or run here. The options are not const because the modules folder is
// made absolute and --gather may fill in the collected quantities. SweepRun refers to this same
// object, so both changes are seen through run.options.
int RunSweep(SweepOptions& o) {
    app::Sweep sweep;
    std::string error;
    if (!LoadSweep(o.file, sweep, error)) {
        std::cerr << "korvan-sim sweep: " << error << '\n';
        return kExitError;
    }
    // Names are printed before any folder is looked at or made, which is why --list needs no
    // --out.
    if (o.list) {
        for (const SweepCase& c : sweep.cases) std::cout << c.name << '\n';
        return kExitOk;
    }
    o.modulesDir = Absolute(o.modulesDir);
    // run holds references to o and sweep, so both must outlive it. The runner is left empty here
    // and filled in once the program's own path is known.
    SweepRun run{o, sweep, SweepPaths{Absolute(o.out)}, platform::ExecutablePath(), ""};
    if (run.program.empty()) {
        std::cerr << "korvan-sim sweep: cannot tell where this program is, to run it for each case\n";
        return kExitError;
    }
    run.runner = RunnerBeside(run.program);
    auto failWith = [](const std::string& message) {
        std::cerr << "korvan-sim sweep: " << message << '\n';
        return kExitError;
    };

    if (!o.gather.empty()) {
        std::error_code ec;
        // Gathering does not make the folder, so a mistyped name is refused and no table of
        // missing cases is written there.
        if (!fs::is_directory(run.paths.dir, ec)) return failWith("--gather: no folder " + o.gather);
        // Quantities given on the command line win. Without any, those named in the manifest
        // decide the columns, so the gathered table has what the cases were asked for.
        if (o.collect.empty()) ManifestCollect(run.paths, o.collect);
        // Cases run one by one with --case write no manifest, so the first gathering makes it. A
        // manifest that exists is left as it was.
        if (!fs::exists(run.paths.Manifest(), ec) && !WriteManifest(run, error)) {
            return failWith(error);
        }
        bool readError = false;
        const auto results = ReadResults(run, o.collect, readError);
        DiskFlusher flusher;
        const int status = Conclude(run, results, o.collect, flusher);
        return readError && status == kExitOk ? kExitExpectFailed : status;
    }

    std::error_code ec;
    fs::create_directories(run.paths.dir, ec);
    if (ec) return failWith("cannot make the folder " + o.out + ": " + ec.message());

    // A single case skips the HoldsSweep check and writes neither manifest nor table. That lets
    // many tasks work in one shared folder at the same time, and lets a case be run again without
    // --resume.
    if (!o.only.empty()) {
        const SweepCase* c = FindCase(sweep, o.only);
        if (c == nullptr) {
            return failWith("--case " + o.only + ": no such case in " + o.file + " (names: korvan-sim sweep " + o.file +
                            " --list; numbers from 1 to " + std::to_string(sweep.cases.size()) + ")");
        }
        std::vector<std::optional<CaseResult>> results(sweep.cases.size());
        // FindCase returns a pointer into sweep.cases, so the distance from its start is the
        // case's index. For the third case that is 2.
        const size_t index = static_cast<size_t>(c - sweep.cases.data());
        bool interrupted = false;
        DiskFlusher flusher;
        const bool ran = RunCases(run, {index}, 1, false, flusher, results, interrupted, error);
        std::string flushError;
        // The flusher is finished before either outcome is looked at, so what the case handed over
        // reaches the disk after a failure too. Success is reported only if both steps worked.
        const bool flushed = flusher.Finish(flushError);
        if (!ran || !flushed) {
            failWith(ran ? flushError : error);
            return interrupted ? kExitInterrupted : kExitError;
        }
        // The result may be read without a check because RunCases, when it returns true, has put
        // one in place for each index it was given.
        return results[index]->exitStatus == "0" ? kExitOk : kExitExpectFailed;
    }

    // Every case's inputs are read and substituted before the first runs:
    // a name missing from the sweep stops it here, not halfway through.
    for (const SweepCase& c : sweep.cases) {
        std::string scenario, script;
        if (!CaseInputs(run, c, scenario, script, error)) return failWith(error);
    }
    // This holds for --slurm as well: a second script for the same folder needs --resume. It comes
    // after the inputs were read, so a mistake in them is reported first.
    if (!o.resume && HoldsSweep(run.paths)) {
        return failWith(o.out + " holds a sweep already: --resume goes on with it, --case NAME runs one case "
                                "again, or choose another --out");
    }
    std::vector<std::optional<CaseResult>> results(sweep.cases.size());
    std::vector<size_t> todo;
    for (size_t i = 0; i < sweep.cases.size(); ++i) {
        const SweepCase& c = sweep.cases[i];
        CaseResult r;
        std::vector<std::string> collect;
        std::string scenario, script, readError;
        if (o.resume && ReadCaseResult(run.paths.Result(c.name), r, collect, readError) &&
            CaseInputs(run, c, scenario, script, error) && r.fingerprint == CaseFingerprint(run, c, scenario, script) &&
            ReportReads(run.paths, c, r)) {
            results[i] = r;
        } else {
            todo.push_back(i);
        }
    }
    if (o.resume) std::cout << "sweep: " << sweep.cases.size() - todo.size() << " cases done already, " << todo.size()
                            << " to run\n";
    if (o.slurm) {
        if (todo.empty()) {
            std::cout << "sweep: nothing to submit, every case has its result; the table: korvan-sim sweep " << o.file
                      << " --gather " << o.out << "\n";
            return kExitOk;
        }
        // The manifest goes first, so that a later --gather without --collect can learn the
        // quantities from it. The script is complete on disk before sbatch is given its path.
        if (!WriteManifest(run, error)) return failWith(error);
        if (!WriteSlurmScript(run, todo, error)) return failWith(error);
        if (o.submit && !SubmitSlurmScript(run, error)) return failWith(error);
        return kExitOk;
    }
    // The manifest (the module loaded for its version, digests of megabytes)
    // is made once the first cases run instead of before them.
    std::string manifestError;
    // The thread below writes this flag and manifestError. They are read only after the join,
    // which is what makes it right to use them without a lock.
    bool manifestWritten = false;
    std::thread manifest;
    const bool bar = platform::StdoutIsTerminal();
    bool interrupted = false;
    DiskFlusher flusher;
    const bool ran = RunCases(run, todo, o.jobs, bar, flusher, results, interrupted, error, [&] {
        manifest = std::thread([&] { manifestWritten = WriteManifest(run, manifestError); });
    });
    if (manifest.joinable()) {
        manifest.join();
    } else {
        manifestWritten = WriteManifest(run, manifestError);
    }
    // A missing manifest does not cost the user the table: the results are still concluded, and
    // only the exit status turns to kExitError.
    if (!manifestWritten) std::cerr << "korvan-sim sweep: " << manifestError << '\n';
    if (!ran) {
        std::cerr << "korvan-sim sweep: " << error << '\n';
        // What finished is kept: the table shows it, --resume runs the rest.
        Conclude(run, results, o.collect, flusher);
        // The status from Conclude is dropped here, because having been interrupted or unable to
        // start a case says more than the count of failures.
        return interrupted ? kExitInterrupted : kExitError;
    }
    const int status = Conclude(run, results, o.collect, flusher);
    return manifestWritten ? status : kExitError;
}

}  // namespace

int SweepMain(int argc, char** argv) {
    SweepOptions options;
    int exitStatus = kExitOk;
    if (!ParseSweepCommandLine(argc, argv, options, exitStatus)) return exitStatus;
    // An exception that gets this far, such as one from the filesystem library or a failed
    // allocation, becomes a message and an exit status instead of ending the process abruptly.
    try {
        return RunSweep(options);
    } catch (const std::exception& e) {
        std::cerr << "korvan-sim sweep: stopped on an unexpected error: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace app

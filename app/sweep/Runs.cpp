// Running a sweep's cases on this machine: a `korvan-sim run` per case in
// the case's own folder, N at a time, with a progress bar on a terminal and
// a line per case otherwise.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "ChildProcess.h"
#include "ReadFile.h"
#include "ReplacingFile.h"
#include "korvan/Simulation.h"
#include "sweep/Hash.h"
#include "sweep/Sweep.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The files a case's run writes in its folder when asked for.
const char* const kSaveFile = "final.scn";
const char* const kTraceFile = "trace.csv";
const char* const kEventsFile = "events.jsonl";
const char* const kStdoutFile = "stdout.txt";
const char* const kStderrFile = "stderr.txt";
// The case's simulator folder, laid out with the crew add-on installed as a
// plain run lays out its temporary one, and kept with the case: what the
// module wrote there (hand-over records) stays to be looked at, and no run
// spends its end removing a folder tree.
const char* const kRootFolder = "root";

// Width of the progress bar, characters.
constexpr int kBarWidth = 30;

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

std::string Clock2(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600) {
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
    }
    return buf;
}

// The command line of a case's run, relative to the case's folder.
std::vector<std::string> RunArguments(const SweepRun& run, const SweepCase& c) {
    const SweepOptions& o = run.options;
    std::vector<std::string> args = {run.runner, "run"};
    if (!c.scenario.empty()) args.push_back(BaseName(c.scenario));
    if (!c.script.empty()) {
        args.push_back("--script");
        args.push_back(BaseName(c.script));
    }
    args.insert(args.end(), {"--seed", std::to_string(c.seed), "--junit", kCaseJUnit});
    for (const std::string& q : o.collect) args.insert(args.end(), {"--collect", q});
    if (o.save) args.insert(args.end(), {"--save", kSaveFile});
    if (o.trace) args.insert(args.end(), {"--trace", kTraceFile});
    if (o.trace && !o.traceEvery.empty()) args.insert(args.end(), {"--trace-every", o.traceEvery});
    if (o.events) args.insert(args.end(), {"--events", kEventsFile});
    if (!o.modulesDir.empty()) args.insert(args.end(), {"--modules", o.modulesDir});
    return args;
}

// The progress bar, or a line per case. What changes is drawn (or the
// lines written) when the sweep is about to wait for its runs: cases that
// end together cost one redraw.
class Progress {
public:
    Progress(size_t total, bool bar) : total_(total), bar_(bar), start_(Clock::now()) {}
    void Started() {
        ++running_;
        changed_ = true;
    }
    void Finished(const SweepCase& c, const CaseResult& r, const SweepPaths& paths) {
        --running_;
        ++done_;
        changed_ = true;
        const bool ok = r.exitStatus == "0";
        if (!ok) ++failed_;
        // Passed cases only move the bar; failures stay above it.
        if (bar_ && ok) return;
        char wall[32];
        std::snprintf(wall, sizeof wall, "%.2f s", r.wallSeconds);
        std::string line = c.name + ": " + (ok ? "passed" : "FAILED") + ", exit status " + r.exitStatus;
        if (r.counted) line += ", " + std::to_string(r.passed) + " passed, " + std::to_string(r.failed) + " failed";
        line += std::string(", ") + wall;
        if (!ok) line += " (see " + paths.CaseDir(c.name) + "/" + kStderrFile + ")";
        pending_ += (bar_ ? "\r\033[K" : "") + line + "\n";
    }
    // Shows what changed since the last time.
    void Show() {
        if (!changed_) return;
        changed_ = false;
        if (bar_) pending_ += Bar();
        std::cout << pending_ << std::flush;
        pending_.clear();
    }
    void End() {
        Show();
        if (bar_) std::cout << "\r\033[K" << std::flush;
    }

private:
    std::string Bar() const {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const int filled = total_ == 0 ? kBarWidth : static_cast<int>(kBarWidth * done_ / total_);
        std::string left = "--:--";
        if (done_ > 0) left = Clock2(elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_));
        return "\r\033[K[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
               std::to_string(done_) + "/" + std::to_string(total_) + " done, " + std::to_string(failed_) +
               " failed, " + std::to_string(running_) + " running, " + left + " left";
    }

    size_t total_, done_ = 0, failed_ = 0, running_ = 0;
    bool bar_;
    bool changed_ = false;
    std::string pending_;  // lines not written yet
    Clock::time_point start_;
};

struct Running {
    size_t index;
    Clock::time_point start;
};

struct Ended {
    Running run;
    platform::ChildEnd end;
    Clock::time_point at;
};

// The text a case's fingerprint is the SHA-256 of.
std::string CaseIdentity(const SweepRun& run, const SweepCase& c, const std::string& scenarioText,
                         const std::string& scriptText) {
    std::string identity = "scenario\n" + scenarioText + "\nscript\n" + scriptText;
    // The arguments less the program's path: where it stands, not what it is.
    const std::vector<std::string> args = RunArguments(run, c);
    for (size_t i = 1; i < args.size(); ++i) identity += "\n" + args[i];
    return identity;
}

// Lays out the case's folder afresh with its inputs, substituted; `identity`
// gets what its fingerprint is taken of.
bool PrepareCase(const SweepRun& run, const SweepCase& c, std::string& identity, std::string& error) {
    std::string scenario, script;
    if (!CaseInputs(run, c, scenario, script, error)) return false;
    identity = CaseIdentity(run, c, scenario, script);
    const std::string dir = run.paths.CaseDir(c.name);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ec) fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot make the case folder " + dir + ": " + ec.message();
        return false;
    }
    sim::Error rootError;
    if (!sim::PrepareDefaultRoot(dir + "/" + kRootFolder, rootError)) {
        error = "cannot lay out the root folder of case " + c.name + ": " + rootError.message;
        return false;
    }
    // Plain writes: a folder laid out again whenever its case runs needs no
    // protection of an old file.
    for (const auto& [path, text] : {std::pair{c.scenario, &scenario}, std::pair{c.script, &script}}) {
        if (path.empty()) continue;
        const std::string copy = dir + "/" + BaseName(path);
        std::ofstream out(copy, std::ios::binary);
        out << *text;
        out.close();
        if (!out) {
            error = "cannot write " + copy;
            return false;
        }
    }
    return true;
}

// Lays out the cases' folders on a thread of its own, in the order they
// start and at most `ahead` beyond the last one started: the thread that
// starts the runs and records their ends does no folder work.
class Preparer {
public:
    Preparer(const SweepRun& run, const std::vector<size_t>& indices, size_t ahead)
        : run_(run), indices_(indices), ahead_(ahead), limit_(ahead), fingerprints_(indices.size()),
          thread_([this] { Work(); }) {}
    ~Preparer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

    // Waits until the folder of the case at place k of indices is laid out;
    // gives its fingerprint, or false with why it could not be.
    bool Ready(size_t k, std::string& fingerprint, std::string& error) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return prepared_ > k || failed_; });
        if (prepared_ <= k) {
            error = error_;
            return false;
        }
        fingerprint = std::move(fingerprints_[k]);
        return true;
    }
    // The case at place k has started: the folders up to `ahead` beyond it may be laid out.
    void Started(size_t k) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            limit_ = std::max(limit_, k + 1 + ahead_);
        }
        wake_.notify_all();
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (prepared_ < limit_ && prepared_ < indices_.size()); });
            if (stop_) return;
            const size_t k = prepared_;
            lock.unlock();
            std::string identity, error, fingerprint;
            bool ok = false;
            try {
                ok = PrepareCase(run_, run_.sweep.cases[indices_[k]], identity, error);
                if (ok) fingerprint = Sha256Hex(identity);
            } catch (const std::exception& e) {
                // As on the sweep's own thread: the sweep stops, saying why.
                error = std::string("stopped on an unexpected error: ") + e.what();
            }
            lock.lock();
            if (!ok) {
                error_ = error;
                failed_ = true;
                done_.notify_all();
                return;
            }
            fingerprints_[k] = fingerprint;
            ++prepared_;
            done_.notify_all();
        }
    }

    const SweepRun& run_;
    const std::vector<size_t>& indices_;
    const size_t ahead_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    size_t prepared_ = 0;  // of indices: the cases laid out
    size_t limit_;         // of indices: how many may be laid out by now
    bool stop_ = false, failed_ = false;
    std::string error_;
    std::vector<std::string> fingerprints_;
    std::thread thread_;
};

}  // namespace

bool CaseInputs(const SweepRun& run, const SweepCase& c, std::string& scenarioText, std::string& scriptText,
                std::string& error) {
    scenarioText.clear();
    scriptText.clear();
    for (int which = 0; which < 2; ++which) {
        const std::string& path = which == 0 ? c.scenario : c.script;
        std::string& out = which == 0 ? scenarioText : scriptText;
        if (path.empty()) continue;
        std::string text, reason;
        if (!platform::ReadWholeFile(path, text, reason)) {
            error = run.sweep.file + ":" + std::to_string(c.line) + ": cannot read " + path + " (case " + c.name +
                    "): " + reason;
            return false;
        }
        if (!Substitute(run.sweep, c, text, path, out, error)) return false;
    }
    return true;
}

std::string CaseFingerprint(const SweepRun& run, const SweepCase& c, const std::string& scenarioText,
                            const std::string& scriptText) {
    return Sha256Hex(CaseIdentity(run, c, scenarioText, scriptText));
}

bool RunCases(const SweepRun& run, const std::vector<size_t>& indices, int jobs, bool progressBar,
              DiskFlusher& flusher, std::vector<std::optional<CaseResult>>& results, bool& interrupted,
              std::string& error, std::function<void()> started) {
    interrupted = false;
    platform::Children children;
    Progress progress(indices.size(), progressBar);
    std::map<int, Running> running;
    std::vector<std::string> fingerprints(indices.size());
    std::vector<Ended> ended;
    size_t next = 0;  // of indices: the next case to start
    // Folders are laid out while the runs go on, as many ahead as run at once.
    Preparer preparer(run, indices, static_cast<size_t>(jobs));
    bool ok = true;
    while (ok) {
        // Free places first: a run that ended is replaced before it is recorded.
        while (next < indices.size() && running.size() < static_cast<size_t>(jobs) && !children.Interrupted()) {
            const SweepCase& c = run.sweep.cases[indices[next]];
            const std::string dir = run.paths.CaseDir(c.name);
            // The run leaves its report for the sweep to flush with the result,
            // and works in the root laid out beside it (neither in the
            // fingerprint: they change when the report reaches the disk and
            // where the run works, not what it computes).
            std::vector<std::string> args = RunArguments(run, c);
            args.insert(args.end(), {"--junit-unflushed", "--root", kRootFolder});
            int id = 0;
            ok = preparer.Ready(next, fingerprints[next], error) &&
                 children.Start(args, dir, dir + "/" + kStdoutFile, dir + "/" + kStderrFile, id, error);
            if (!ok) break;
            running[id] = Running{next, Clock::now()};
            preparer.Started(next);
            ++next;
            progress.Started();
        }
        if (started) {  // the first runs are under way
            started();
            started = nullptr;
        }
        for (const Ended& e : ended) {
            const Running& r = e.run;
            const SweepCase& c = run.sweep.cases[indices[r.index]];
            CaseResult result;
            result.name = c.name;
            result.seed = c.seed;
            result.values = c.values;
            result.exitStatus = e.end.Text();
            result.wallSeconds = std::chrono::duration<double>(e.at - r.start).count();
            result.fingerprint = std::move(fingerprints[r.index]);
            const std::string path = run.paths.Result(c.name);
            const std::string report = run.paths.CaseDir(c.name) + "/" + kCaseJUnit;
            ReadRunReport(report, run.options.collect, result);
            if (!WriteCaseResult(path, result, run.options.collect, platform::ReplacingFile::OnDisk::Later, error)) {
                ok = false;
                break;
            }
            flusher.Add(result.counted ? std::vector<std::string>{report, path} : std::vector<std::string>{path});
            results[indices[r.index]] = result;
            progress.Finished(c, result, run.paths);
        }
        ended.clear();
        if (!ok) break;
        if (running.empty() && next == indices.size()) break;
        progress.Show();
        int id = 0;
        platform::ChildEnd end;
        if (!children.Wait(id, end)) {
            interrupted = children.Interrupted();
            error = interrupted ? "interrupted: the cases that were running will run again with --resume"
                                : "lost the cases' processes";
            ok = false;
            break;
        }
        // Others that ended meanwhile too: their places are filled at once.
        do {
            ended.push_back(Ended{running.at(id), end, Clock::now()});
            running.erase(id);
        } while (children.Reap(id, end));
    }
    children.StopAll();
    progress.End();
    return ok;
}

}  // namespace app

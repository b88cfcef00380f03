// Running a sweep's cases on this machine: a `korvan-sim run` per case in
// the case's own folder, N at a time, with a progress bar on a terminal and
// a line per case otherwise.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "ChildProcess.h"
#include "ReadFile.h"
#include "ReplacingFile.h"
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
    std::vector<std::string> args = {run.program, "run"};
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

class Progress {
public:
    Progress(size_t total, bool bar) : total_(total), bar_(bar), start_(Clock::now()) {}
    void Started() {
        ++running_;
        Draw();
    }
    void Finished(const SweepCase& c, const CaseResult& r, const SweepPaths& paths) {
        --running_;
        ++done_;
        const bool ok = r.exitStatus == "0";
        if (!ok) ++failed_;
        char wall[32];
        std::snprintf(wall, sizeof wall, "%.2f s", r.wallSeconds);
        std::string line = c.name + ": " + (ok ? "passed" : "FAILED") + ", exit status " + r.exitStatus;
        if (r.counted) line += ", " + std::to_string(r.passed) + " passed, " + std::to_string(r.failed) + " failed";
        line += std::string(", ") + wall;
        if (!ok) line += " (see " + paths.CaseDir(c.name) + "/" + kStderrFile + ")";
        if (bar_) {
            // Failures stay above the bar; passed cases only move it.
            if (!ok) std::cout << "\r\033[K" << line << '\n';
            Draw();
        } else {
            std::cout << line << '\n' << std::flush;
        }
    }
    void End() {
        if (bar_) std::cout << "\r\033[K" << std::flush;
    }

private:
    void Draw() {
        if (!bar_) return;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const int filled = total_ == 0 ? kBarWidth : static_cast<int>(kBarWidth * done_ / total_);
        std::string left = "--:--";
        if (done_ > 0) left = Clock2(elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_));
        std::cout << "\r\033[K[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << done_
                  << "/" << total_ << " done, " << failed_ << " failed, " << running_ << " running, " << left
                  << " left" << std::flush;
    }

    size_t total_, done_ = 0, failed_ = 0, running_ = 0;
    bool bar_;
    Clock::time_point start_;
};

struct Running {
    size_t index;
    Clock::time_point start;
    std::string fingerprint;
};

// Lays out the case's folder afresh with its inputs, substituted.
bool PrepareCase(const SweepRun& run, const SweepCase& c, std::string& fingerprint, std::string& error) {
    std::string scenario, script;
    if (!CaseInputs(run, c, scenario, script, fingerprint, error)) return false;
    const std::string dir = run.paths.CaseDir(c.name);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ec) fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot make the case folder " + dir + ": " + ec.message();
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

}  // namespace

bool CaseInputs(const SweepRun& run, const SweepCase& c, std::string& scenarioText, std::string& scriptText,
                std::string& fingerprint, std::string& error) {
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
    std::string identity = "scenario\n" + scenarioText + "\nscript\n" + scriptText;
    // The arguments less the program's path: where it stands, not what it is.
    const std::vector<std::string> args = RunArguments(run, c);
    for (size_t i = 1; i < args.size(); ++i) identity += "\n" + args[i];
    fingerprint = Sha256Hex(identity);
    return true;
}

bool RunCases(const SweepRun& run, const std::vector<size_t>& indices, int jobs, bool progressBar,
              std::vector<std::optional<CaseResult>>& results, bool& interrupted, std::string& error) {
    interrupted = false;
    platform::Children children;
    Progress progress(indices.size(), progressBar);
    std::map<int, Running> running;
    size_t next = 0;
    bool ok = true;
    while (ok && (next < indices.size() || !running.empty())) {
        while (ok && next < indices.size() && running.size() < static_cast<size_t>(jobs) && !children.Interrupted()) {
            const size_t index = indices[next++];
            const SweepCase& c = run.sweep.cases[index];
            Running r{index, Clock::now(), std::string()};
            int id = 0;
            const std::string dir = run.paths.CaseDir(c.name);
            ok = PrepareCase(run, c, r.fingerprint, error) &&
                 children.Start(RunArguments(run, c), dir, dir + "/" + kStdoutFile, dir + "/" + kStderrFile, id, error);
            if (ok) {
                r.start = Clock::now();
                running[id] = r;
                progress.Started();
            }
        }
        if (!ok) break;
        int id = 0;
        platform::ChildEnd end;
        if (!children.Wait(id, end)) {
            interrupted = children.Interrupted();
            error = interrupted ? "interrupted: the cases that were running will run again with --resume"
                                           : "lost the cases' processes";
            ok = false;
            break;
        }
        const Running r = running.at(id);
        running.erase(id);
        const SweepCase& c = run.sweep.cases[r.index];
        CaseResult result;
        result.name = c.name;
        result.seed = c.seed;
        result.values = c.values;
        result.exitStatus = end.Text();
        result.wallSeconds = std::chrono::duration<double>(Clock::now() - r.start).count();
        result.fingerprint = r.fingerprint;
        ReadRunReport(run.paths.CaseDir(c.name) + "/" + kCaseJUnit, run.options.collect, result);
        if (!WriteCaseResult(run.paths.Result(c.name), result, run.options.collect, error)) {
            ok = false;
            break;
        }
        results[r.index] = result;
        progress.Finished(c, result, run.paths);
    }
    children.StopAll();
    progress.End();
    return ok;
}

}  // namespace app

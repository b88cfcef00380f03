// manifest.json of a sweep: what ran, with which program and module, on
// which inputs (their SHA-256) and seeds.
#include <chrono>
#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "ReadFile.h"
#include "ReplacingFile.h"
#include "sweep/Hash.h"
#include "sweep/Sweep.h"
#include "Version.h"

namespace app {

namespace {

// What `korvan-sim --version` says, for the module the cases load.
nlohmann::ordered_json ManifestVersions(const SweepRun& run) {
    Versions versions;
    std::string error;
    // A module whose versions cannot be read does not stop the manifest: its entry then holds the
    // error in place of path, date and version.
    const bool read = ReadVersions(run.options.modulesDir, versions, error);
    nlohmann::ordered_json program = {{"version", versions.program}, {"commit", versions.commit}, {"path", run.program}};
    nlohmann::ordered_json module = {{"class", versions.moduleClass}};
    if (read) {
        module["path"] = versions.module.path;
        // Both arms must be JSON for the choice to compile; a module without a date gets null, so
        // the key is there either way.
        module["date"] = versions.module.hasDate ? nlohmann::ordered_json(versions.module.date) : nullptr;
        module["version"] = versions.module.hasVersion ? nlohmann::ordered_json(versions.module.version) : nullptr;
    } else {
        module["error"] = error;
    }
    return {{"program", program}, {"module", module}};
}

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    return buf;
}

}  // namespace

// The old manifest is read first and replaced only by the last statement, so an input that cannot
// be hashed returns false and leaves the old one as it was.
bool WriteManifest(const SweepRun& run, std::string& error) {
    const nlohmann::ordered_json versions = ManifestVersions(run);
    nlohmann::ordered_json manifest;
    // A resumed sweep keeps the command line it started with.
    std::string oldText;
    nlohmann::json old;
    std::string reason;
    if (platform::ReadWholeFile(run.paths.Manifest(), oldText, reason)) {
        // With exceptions off, broken text parses to a discarded value; made null here, it counts
        // as no old manifest.
        old = nlohmann::json::parse(oldText, nullptr, false);
        if (old.is_discarded()) old = nlohmann::json();
    }
    // Empty when the versions could not be read, which keeps the module out of the hashed inputs
    // below.
    const std::string modulePath = versions["module"].value("path", "");
    manifest["program"] = versions["program"];
    manifest["module"] = versions["module"];
    // Resuming without a usable old manifest takes the other branch and records this command line
    // as the first.
    if (run.options.resume && old.is_object() && old.contains("command_line")) {
        manifest["command_line"] = old["command_line"];
        manifest["started"] = old.value("started", "");
        // Grows by one entry a resume: a sweep resumed twice lists two, oldest first.
        nlohmann::json resumed = old.value("resumed", nlohmann::json::array());
        resumed.push_back({{"command_line", run.options.commandLine}, {"at", UtcNow()}});
        manifest["resumed"] = resumed;
    } else {
        manifest["command_line"] = run.options.commandLine;
        manifest["started"] = UtcNow();
    }
    manifest["sweep_file"] = run.sweep.path;
    manifest["generated"] = run.sweep.generated;
    // Written as text, since many JSON readers hold numbers as doubles, exact only up to 2^53.
    if (run.sweep.generated) manifest["base_seed"] = std::to_string(run.sweep.baseSeed);
    manifest["collect"] = run.options.collect;
    manifest["parameters"] = run.sweep.parameters;

    // Every input once: the sweep file, its scenarios and scripts, the
    // program and the module it loads.
    std::vector<std::pair<std::string, std::string>> inputs = {{"sweep", run.sweep.path}};
    // Three cases sharing one scenario, with scripts x, y and y, add one scenario and two scripts.
    std::set<std::string> seen = {run.sweep.path};
    for (const SweepCase& c : run.sweep.cases) {
        if (!c.scenario.empty() && seen.insert(c.scenario).second) inputs.push_back({"scenario", c.scenario});
        if (!c.script.empty() && seen.insert(c.script).second) inputs.push_back({"script", c.script});
    }
    inputs.push_back({"program", run.program});
    if (run.runner != run.program) inputs.push_back({"runner", run.runner});
    if (!modulePath.empty()) inputs.push_back({"module", modulePath});
    nlohmann::ordered_json hashes = nlohmann::ordered_json::array();
    for (const auto& [kind, path] : inputs) {
        std::string hex;
        if (!Sha256File(path, hex, error)) return false;
        hashes.push_back({{"kind", kind}, {"path", path}, {"sha256", hex}});
    }
    manifest["inputs"] = hashes;
    nlohmann::ordered_json cases = nlohmann::ordered_json::array();
    for (const SweepCase& c : run.sweep.cases) {
        nlohmann::ordered_json values;
        // Values pair with parameters by position, so a case must not have more values than the
        // sweep has parameters.
        for (size_t i = 0; i < c.values.size(); ++i) values[run.sweep.parameters[i]] = c.values[i];
        cases.push_back({{"case", c.name}, {"seed", std::to_string(c.seed)}, {"values", values}});
    }
    manifest["cases"] = cases;
    return platform::ReplaceFileText(run.paths.Manifest(), manifest.dump(2) + "\n", error);
}

// On false the caller's list is untouched; on true it is replaced, and may be empty.
bool ManifestCollect(const SweepPaths& paths, std::vector<std::string>& collect) {
    std::string text;
    std::string reason;
    if (!platform::ReadWholeFile(paths.Manifest(), text, reason)) return false;
    const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    // The object test comes first: it also turns away text that did not parse, and the lookups
    // after it need an object holding the key.
    if (!manifest.is_object() || !manifest.contains("collect") || !manifest["collect"].is_array()) return false;
    collect.clear();
    for (const nlohmann::json& q : manifest["collect"]) {
        // Entries that are not strings are passed over without failing the read.
        if (q.is_string()) collect.push_back(q.get<std::string>());
    }
    return true;
}

}  // namespace app

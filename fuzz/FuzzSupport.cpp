#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CrewModuleReset.h"
#include "ModuleEntry.h"
#include "SavedState.h"

namespace fuzz {

namespace fs = std::filesystem;

void EnterRoot() {
    static std::string root;
    if (root.empty()) {
        char pattern[] = "/tmp/korvan-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) Finding("cannot make a simulator folder", pattern);
        root = pattern;
        sim::Error err;
        if (!sim::PrepareDefaultRoot(root, err)) Finding("cannot lay out the simulator folder", err.message);
    }
    std::error_code ec;
    fs::current_path(root, ec);
}

std::unique_ptr<sim::Simulation> NewSimulation() {
    // Each input is a session of its own, as if the module were loaded anew.
    ResetCrewModule();
    sim::Options options;
    auto simulation = std::make_unique<sim::Simulation>(options);
    simulation->RegisterClass("KORVAN3", ovcInit, ovcExit);
    return simulation;
}

namespace {

bool LoadAndSave(const std::string& text, int frames, std::string& saved, std::string& error) {
    auto simulation = NewSimulation();
    sim::Error err;
    if (!simulation->LoadScenarioText(text, "fuzz.scn", err)) {
        error = err.message;
        return false;
    }
    for (int i = 0; i < frames; ++i) simulation->Step();
    saved = simulation->SaveScenarioText();
    return true;
}

// A saved text must load again and save the same state (but for members
// killed in a crash landing, whose lines are not read back, and the last
// bits of values derived again on loading). Saved a second time, without a
// frame between, the text must then stay as it is: a file's user who loads
// and saves it sees no change.
void CheckSaved(const std::string& saved) {
    std::string again, error;
    if (!LoadAndSave(saved, 0, again, error)) Finding("a saved scenario does not load: " + error, saved);
    std::string where;
    if (!SameStateAfterReload(saved, again, where)) {
        Finding("saving and loading changed the state at " + where, saved + "\n----\n" + again);
    }
    std::string third;
    if (!LoadAndSave(again, 0, third, error)) Finding("a saved scenario does not load: " + error, again);
    if (third != again) Finding("a second load and save changed the text", again + "\n----\n" + third);
}

}  // namespace

void CheckRoundTrip(const std::string& scenario, int frames) {
    std::string saved, error;
    if (LoadAndSave(scenario, frames, saved, error)) CheckSaved(saved);
}

void CheckSaveLoads(std::unique_ptr<sim::Simulation>& simulation) {
    const std::string saved = simulation->SaveScenarioText();
    simulation.reset();
    CheckSaved(saved);
}

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

void Finding(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "FINDING: %s\n----\n%s\n----\n", what.c_str(), detail.c_str());
    std::abort();
}

}  // namespace fuzz

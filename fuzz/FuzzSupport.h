// What the fuzz harnesses share: one simulator folder per process, made the
// working folder, with the crew add-on laid out; simulations with the
// KORVAN3 class linked in; and a way to stop an input on a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvan/Simulation.h"

namespace fuzz {

// Enters the process's simulator folder, made on the first call with the
// crew add-on's files laid out as the runner lays them out. A harness that
// changes one of those files writes it again for each input.
void EnterRoot();

// A new simulation that knows the KORVAN3 class without loading its module
// file, with the module's shared data as at load. The previous simulation
// (if any) must be gone first.
std::unique_ptr<sim::Simulation> NewSimulation();

// Loads a scenario text in a fresh simulation and runs `frames` frames.
// When it loads, what it saves must load again and save the same state
// (SavedState.h); a finding otherwise. A text that is refused (with a
// message) is fine.
void CheckRoundTrip(const std::string& scenario, int frames);

// Ends a simulation after saving it: the saved text must load again and
// keep its state through another save and load.
void CheckSaveLoads(std::unique_ptr<sim::Simulation>& simulation);

// The input as text, and split into lines at LF.
std::string Text(const uint8_t* data, size_t size);
std::vector<std::string> Lines(const std::string& text);

// Reports a broken promise with the texts that show it and aborts, which
// libFuzzer records as a finding with the input that caused it.
[[noreturn]] void Finding(const std::string& what, const std::string& detail);

}  // namespace fuzz

// Puts the crew layer's module-wide data back to its state at load, as if
// the module were loaded anew: tests, fuzz inputs and soak reloads that
// stand for new sessions start from it. The tests compile the crew layer in,
// so they reach its data directly; the module itself has no such operation.
#pragma once

#include <cstring>

#include "CrewModule.h"

inline void ResetCrewModule() { std::memset(&crew::Module(), 0, sizeof(crew::CrewModuleData)); }

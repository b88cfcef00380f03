#include <cstring>

#include "CrewModule.h"
#include "CrewTesting.h"

namespace crew {
namespace {

// Zero at load, like everything the module keeps.
CrewModuleData moduleData;

}  // namespace

CrewModuleData& Module() { return moduleData; }

void ResetCrewModuleForTesting() { memset(&moduleData, 0, sizeof moduleData); }

}  // namespace crew

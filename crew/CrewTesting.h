// For unit tests only, never used by the module: puts the module-wide crew
// data back to its state at load, so that tests do not depend on each other.
#pragma once

namespace crew {

void ResetCrewModuleForTesting();

}  // namespace crew

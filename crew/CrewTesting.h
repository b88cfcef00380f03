// For unit tests only, never used by the module: puts the module-wide crew
// data back to its state at load, so that tests do not depend on each other.
#pragma once

namespace crew {

void ResetCrewModuleForTesting();

// True when the value of a crew line (the text after "UMMUCREW") is that of a
// member killed in a crash landing, whose line the crew reader takes and
// drops.
bool IsKilledMemberValueForTesting(const char* value);

}  // namespace crew

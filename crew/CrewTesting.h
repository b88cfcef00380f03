// For unit tests only, never used by the module: puts the module-wide crew
// data back to its state at load, so that tests do not depend on each other.
#pragma once

#include <cstddef>

namespace crew {

void ResetCrewModuleForTesting();

// True when the value of a crew line (the text after "UMMUCREW") is that of a
// member killed in a crash landing, whose line the crew reader takes and
// drops.
bool IsKilledMemberValueForTesting(const char* value);

// The text a crew line's value (after "UMMUCREW") is written back as once
// the craft has taken its member aboard; false when the craft would not
// take it (a value it cannot read, or a killed member).
bool CrewValueAsWrittenForTesting(const char* value, char* text, size_t size);

}  // namespace crew

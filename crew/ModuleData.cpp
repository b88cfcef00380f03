#include <type_traits>

#include "CrewModule.h"

namespace crew {

// Module() keeps the data as a function's static: without a constructor it
// is zeroed at load and asked for without a guard.
static_assert(std::is_trivially_default_constructible<CrewModuleData>::value, "crew module data is plain");

}  // namespace crew

// The profiles of the classes korvan-sim knows, one source file each.
#pragma once

#include "ClassProfile.h"

namespace app {

const ClassProfile& Korvan3Profile();

}  // namespace app

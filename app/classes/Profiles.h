// The profiles of the classes korvan-sim knows, one source file each.
#pragma once

#include "classes/ClassProfile.h"

namespace app {

const ClassProfile& Korvan3Profile();

}  // namespace app

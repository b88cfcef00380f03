// The module's exported entry points, as the host calls them.
#pragma once

#include "Orbitersdk.h"

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel);
DLLCLBK void ovcExit(VESSEL* vessel);
DLLCLBK const char* ModuleDate();
DLLCLBK int GetModuleVersion();

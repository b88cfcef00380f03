// Everything a vessel module sees of the host.
#pragma once

#include "DrawAPI.h"
#include "OrbiterAPI.h"
#include "VesselAPI.h"

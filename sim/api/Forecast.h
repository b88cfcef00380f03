// A vessel's coast ahead, flown by the host's own motion on a scratch copy
// of its state (Simulation::ForecastCoast).
#pragma once

#include "korvan/Simulation.h"

namespace sim {

class World;
struct VesselRec;

bool ForecastCoast(World& w, const VesselRec& v, double horizon, CoastForecast& out);

}  // namespace sim

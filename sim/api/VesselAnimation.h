// Animations as the host evaluates them (VesselAnimation.cpp).
#pragma once

#include <vector>

#include "korvan/Simulation.h"

namespace sim {

struct VesselRec;

// Progress and effective motion of every animation component (VesselAnimation.cpp).
void EvaluateComponents(const VesselRec& v, std::vector<ComponentState>& out);

}  // namespace sim

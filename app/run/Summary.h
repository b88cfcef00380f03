// What a reader wants to know of each vessel when a run ends: where it is
// (on the ground, flying, in orbit of a body), how high and how fast, and
// its orbit or its place on the body. Every command that ends a run prints
// the same lines.
#pragma once

#include <string>
#include <vector>

#include "korvan/Simulation.h"

namespace app {

// One vessel's line, e.g. "KV1 (KORVAN3): landed on Moon at 0.6741° N,
// 23.4730° E; empty mass 8146 kg, propellant 9999 kg". Empty when there is
// no such vessel.
std::string VesselSummary(const sim::Simulation& sim, const std::string& name);

// The line of every vessel, in the vessel list's order.
std::vector<std::string> RunSummary(const sim::Simulation& sim);

// A height for a reader: metres below 10 km, kilometres above.
std::string FormatAltitude(double metres);

}  // namespace app

// Worlds to measure: scenario texts of a given size and mix, and a working
// folder with the crew add-on installed, so that every craft gets its crew
// layer as it would in the simulator.
#pragma once

#include <memory>
#include <string>

#include "korvan/Simulation.h"
#include "Orbitersdk.h"

namespace bench {

// Kinds of vessel in a world of n vessels: 30% KORVAN3 craft, 20% crew
// vessels, 50% plain vessels (a world of one is one craft). The craft carry
// three crew, so that seats are free and their airlocks scan for arrivals.
struct Mix {
    int craft = 0, crew = 0, plain = 0;
    int crewAboard = 3;  // 0 to 5
};
Mix MixOf(int vessels);

// A scenario with the vessels of the mix, far enough apart that no crew
// vessel is inside an airlock. Craft are named KV0, KV1, ...
std::string MixScenario(const Mix& mix);
// n craft with five crew each (full: they do not scan for arrivals).
std::string CraftScenario(int craft);
// The vessels of the mix in a low Earth orbit (400 km, 51.6°), in a row
// along it, as far apart as in MixScenario: the Earth's air, its flattening,
// the Moon and the Sun all act on them.
std::string OrbitScenario(const Mix& mix);

// Makes a temporary working folder with the crew add-on installed and enters
// it for the life of the process; exits with a message when it cannot.
void EnterWorkingFolder();

// A simulation of the given scenario, loaded; exits with a message on an error.
std::unique_ptr<sim::Simulation> Load(const std::string& scenario, const sim::Options& options = sim::Options());

// The vessel object of a vessel, as the host hands it to its callbacks.
VESSEL3* VesselObject(const char* name);

// Steps the simulation so that every crew vessel shows its member point and
// every airlock port has scanned at least once.
void Settle(sim::Simulation& s);

// Counts calls of malloc, calloc, realloc and aligned allocations (operator
// new ends in malloc) while counting is on.
void CountAllocations(bool on);
long Allocations();

}  // namespace bench

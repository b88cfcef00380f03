// The floor of a frame in orbit: the tightest loop of the physics the
// host's motion does for a plain vessel in low Earth orbit, to measure how
// far a whole frame is above it.
#pragma once

namespace bench {

// Sets up n vessels in the orbit of OrbitScenario and returns the loop's
// world; FloorStep runs one step of `dt` seconds of every vessel.
void* MakeFloorWorld(int n, double dt);
void FloorStep(void* world);

}  // namespace bench

// The integrator of a vessel's flight over one step, apart from the forces:
// it reads them through StepForces and moves the position and velocity.
// The world holds the one it uses (World::integrator); any function of this
// signature can take its place.
#pragma once

#include "OrbiterAPI.h"
#include "forces/VesselForces.h"

namespace sim {

// The forces of one vessel over one step, as an integrator asks for them.
struct StepForces {
    VesselSample* sample = nullptr;  // null: the flat world (no pull)
    const ForceList* list = nullptr;
    VECTOR3 held_G = {{0, 0, 0}};   // held over the step (air, thrust; the flat world's gravity), m/s²

    // The vessel's own body's pull at a place (and its flattening).
    VECTOR3 Pull(const VECTOR3& r_VB_G) const {
        sample->r_VB_G = r_VB_G;
        return PullAt(*sample, *list);
    }
    // The other bodies' pull at a place, as they stand at the step's middle.
    VECTOR3 MiddlePull(const VECTOR3& r_VB_G) const {
        sample->r_VB_G = r_VB_G;
        return MiddlePullAt(*sample, *list);
    }
};

using Integrator = void (*)(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double step);

// Velocity Verlet: half a kick, a drift, half a kick at the new place; the
// drift split at its middle by the other bodies' kick. Second order and
// symplectic: orbits (energy and semi-major axis) do not drift.
void VelocityVerlet(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double step);

// Exact under a uniform acceleration (the flat world's gravity and a held
// thrust): no pull that depends on the place.
void UniformStep(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double step);

}  // namespace sim

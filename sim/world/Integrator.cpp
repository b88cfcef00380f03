#include "Integrator.h"

#include "HostMath.h"

namespace sim {

void VelocityVerlet(VECTOR3& r, VECTOR3& v, const StepForces& forces, double step) {
    v += (forces.Pull(r) + forces.held_G) * (0.5 * step);
    r += v * (0.5 * step);
    v += forces.MiddlePull(r) * step;
    r += v * (0.5 * step);
    v += (forces.Pull(r) + forces.held_G) * (0.5 * step);
}

void UniformStep(VECTOR3& r, VECTOR3& v, const StepForces& forces, double step) {
    const VECTOR3 acc = forces.held_G;
    r += v * step + acc * (0.5 * step * step);
    v += acc * step;
}

}  // namespace sim

/*
 * Tests a third body's tidal bound in multiplied-out form, so a tiny gap is never a divisor.
 */
#include "world/forces/Gravity.h"

#include <cmath>

#include "world/HostMath.h"

namespace sim {

bool PullNegligible(double gm_P, double distance_VB, double distance_PB) {
    const double gap = distance_PB - distance_VB;
    if (!(gap > 0)) return false;
    return 2.0 * gm_P * distance_VB < kNegligiblePull * gap * gap * gap;
}

}  // namespace sim

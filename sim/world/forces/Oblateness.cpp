/*
 * Finds a body's J2 by a linear, case-sensitive scan of a fixed table.
 */
#include "world/forces/Oblateness.h"

#include <cmath>
#include <cstring>

#include "world/HostMath.h"

namespace sim {

namespace {

struct Oblateness {
    const char* body;
    double j2;  // dimensionless, about the mean radius
};

const Oblateness kOblateness[] = {
    {"Earth", 1.0826e-3}, {"Moon", 2.03e-4},      {"Mars", 1.960e-3},    {"Venus", 4.46e-6},
    {"Mercury", 5.0e-5},  {"Jupiter", 1.4736e-2}, {"Saturn", 1.6298e-2},
};

}  // namespace

double BodyJ2(const char* name) {
    for (const Oblateness& o : kOblateness)
        if (std::strcmp(o.body, name) == 0) return o.j2;
    // J2Pull returns zero at once for this value, so an unlisted body adds no flattening pull.
    return 0.0;
}

}  // namespace sim

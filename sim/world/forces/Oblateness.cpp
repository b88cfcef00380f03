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
    return 0.0;
}

VECTOR3 J2Pull(double gm, double j2, double radius, const VECTOR3& pole_G, const VECTOR3& r_VB_G) {
    const double r2 = Dot(r_VB_G, r_VB_G);
    if (j2 == 0.0 || !(r2 > 0)) return Zero3();
    const double z = Dot(r_VB_G, pole_G);
    const double r5 = r2 * r2 * std::sqrt(r2);
    const double k = -1.5 * j2 * gm * radius * radius / r5;
    return (r_VB_G * (1.0 - 5.0 * z * z / r2) + pole_G * (2.0 * z)) * k;
}

}  // namespace sim

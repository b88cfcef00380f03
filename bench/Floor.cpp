// The floor loop: velocity Verlet as the host flies a plain vessel at the
// default step (the Earth's pull and flattening at both ends of a step, the
// other bodies' pull at its middle, those the host takes at that orbit; the
// air where it acts: not at 400 km),
// with the same figures, on a structure of arrays, the acceleration at a
// step's end kept for the next step's start, and nothing else: no records,
// no calls through tables, no ground, no spin. Built with the bench's -O2.
#include "Floor.h"

#include <cmath>
#include <vector>

#include "world/BodyStates.h"
#include "world/HostMath.h"
#include "world/forces/VesselForces.h"

namespace bench {

namespace {

const double kOrbitRadius = 6.37101e6 + 400e3;  // m, as OrbitScenario
const double kInclination = 51.6 * 3.14159265358979323846 / 180;
const double kSpacing = 200;  // m along the orbit between vessels

struct Floor {
    int n = 0;
    double dt = 0;
    std::vector<double> x, y, z, vx, vy, vz, ax, ay, az;  // the Earth's pull at the last place
    double gm = 0, j2r2 = 0, airTop = 0;  // J2 R², m²
    double px = 0, py = 0, pz = 0;        // the Earth's pole
    int others = 0;  // the other bodies whose pull the host takes at this orbit
    double ogm[sim::kMaxBodies], ox[sim::kMaxBodies], oy[sim::kMaxBodies], oz[sim::kMaxBodies];
    double od3[sim::kMaxBodies];  // 1/|r|³
};

inline void EarthPull(const Floor& f, double x, double y, double z, double& ax, double& ay, double& az) {
    const double r2 = x * x + y * y + z * z;
    const double r = std::sqrt(r2);
    const double inv3 = 1.0 / (r2 * r);
    const double zp = x * f.px + y * f.py + z * f.pz;
    const double k = -1.5 * f.gm * f.j2r2 * inv3 / r2;
    const double q = 1 - 5 * zp * zp / r2;
    ax = -f.gm * x * inv3 + k * (x * q + 2 * zp * f.px);
    ay = -f.gm * y * inv3 + k * (y * q + 2 * zp * f.py);
    az = -f.gm * z * inv3 + k * (z * q + 2 * zp * f.pz);
}

}  // namespace

void* MakeFloorWorld(int n, double dt) {
    static Floor f;
    f.n = n;
    f.dt = dt;
    for (auto* v : {&f.x, &f.y, &f.z, &f.vx, &f.vy, &f.vz, &f.ax, &f.ay, &f.az}) v->assign(static_cast<size_t>(n), 0);
    const int earth = sim::FindBody("Earth");
    const sim::BodyForceFigures& fig = sim::ForceFiguresOf(earth);
    f.gm = fig.gm;
    f.j2r2 = fig.j2 * fig.radius * fig.radius;
    sim::BodyTable bodies;
    bodies.Update(51544.5);
    f.px = bodies[earth].pole.x;
    f.py = bodies[earth].pole.y;
    f.pz = bodies[earth].pole.z;
    static sim::PerturberRows rows;
    const sim::PerturberRow& row = rows.Row(bodies, earth, dt);
    f.others = 0;
    for (int k = 0; k < row.count && row.list[k].reach < kOrbitRadius; ++k) {
        const int i = f.others++;
        const VECTOR3 r = row.list[k].r_PB_G;
        f.ogm[i] = row.list[k].gm;
        f.ox[i] = r.x;
        f.oy[i] = r.y;
        f.oz[i] = r.z;
        const double d = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        f.od3[i] = 1.0 / (d * d * d);
    }
    const double speed = std::sqrt(f.gm / kOrbitRadius);
    const double si = std::sin(kInclination), ci = std::cos(kInclination);
    for (int i = 0; i < n; ++i) {
        const double angle = i * kSpacing / kOrbitRadius, c = std::cos(angle), s = std::sin(angle);
        f.x[i] = kOrbitRadius * c;
        f.y[i] = kOrbitRadius * s * si;
        f.z[i] = kOrbitRadius * s * ci;
        f.vx[i] = -speed * s;
        f.vy[i] = speed * c * si;
        f.vz[i] = speed * c * ci;
        EarthPull(f, f.x[i], f.y[i], f.z[i], f.ax[i], f.ay[i], f.az[i]);
    }
    f.airTop = fig.radius + fig.airTop;
    return &f;
}

void FloorStep(void* world) {
    Floor& f = *static_cast<Floor*>(world);
    const double h = f.dt, half = 0.5 * h;
    for (int i = 0; i < f.n; ++i) {
        double x = f.x[i], y = f.y[i], z = f.z[i];
        double vx = f.vx[i] + f.ax[i] * half, vy = f.vy[i] + f.ay[i] * half, vz = f.vz[i] + f.az[i] * half;
        x += vx * half;
        y += vy * half;
        z += vz * half;
        for (int o = 0; o < f.others; ++o) {
            const double dx = f.ox[o] - x, dy = f.oy[o] - y, dz = f.oz[o] - z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            const double inv3 = 1.0 / (d2 * std::sqrt(d2));
            vx += f.ogm[o] * (dx * inv3 - f.ox[o] * f.od3[o]) * h;
            vy += f.ogm[o] * (dy * inv3 - f.oy[o] * f.od3[o]) * h;
            vz += f.ogm[o] * (dz * inv3 - f.oz[o] * f.od3[o]) * h;
        }
        x += vx * half;
        y += vy * half;
        z += vz * half;
        double ax, ay, az;
        EarthPull(f, x, y, z, ax, ay, az);
        // The air where it acts (never here): one test of the height.
        if (x * x + y * y + z * z < f.airTop * f.airTop) ax = ay = az = 0;
        f.x[i] = x;
        f.y[i] = y;
        f.z[i] = z;
        f.vx[i] = vx + ax * half;
        f.vy[i] = vy + ay * half;
        f.vz[i] = vz + az * half;
        f.ax[i] = ax;
        f.ay[i] = ay;
        f.az[i] = az;
    }
}

}  // namespace bench

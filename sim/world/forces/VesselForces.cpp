#include "world/forces/VesselForces.h"

#include <cmath>
#include <limits>

#include "world/forces/Drag.h"
#include "world/forces/Gravity.h"
#include "world/forces/Oblateness.h"
#include "world/HostMath.h"

namespace sim {

namespace {

struct FiguresTable {
    BodyForceFigures figures[kMaxBodies];
    FiguresTable() {
        for (int i = 0; i < BodyCount() && i < kMaxBodies; ++i) {
            const Body& body = BodyAt(i);
            BodyForceFigures& f = figures[i];
            f.gm = BodyGM(i);
            f.radius = body.radius;
            f.j2 = BodyJ2(body.name);
            f.surfaceGravity = f.gm / (f.radius * f.radius);
            f.j2Scale = -1.5 * f.j2 * f.gm * f.radius * f.radius;
            f.air = BodyAtmosphere(body.name);
            f.airTop = f.air ? AtmosphereTop(*f.air) : 0.0;
        }
    }
};

// The smallest distance from B at which P's pull may count. The bound
// 2 GM_P r / (s - r)³ grows with r; with r0 = ε s³ / (2 GM_P) it stays
// below ε up to r0 (1 - r0/s)³ (at that distance it is at most
// 2 GM_P r0 / s³ = ε), and up to min(r0/8, s/2) (there s - r ≥ s/2). The
// larger of the two holds; the second one serves a small or far body, for
// which r0 exceeds s and the first one says nothing.
double Reach(double gm, double s) {
    if (!(gm > 0)) return std::numeric_limits<double>::infinity();
    const double r0 = kNegligiblePull * s * s * s / (2.0 * gm);
    const double halfway = std::fmin(r0 / 8.0, s / 2.0);
    if (!(r0 < s)) return halfway;
    const double k = 1.0 - r0 / s;
    return std::fmax(r0 * k * k * k, halfway);
}

// The acceleration of body X: the pull of the body it orbits (a body and
// its parent fall toward each other with the sum of their GM).
// `figures` is ForceFiguresOf's table.
VECTOR3 FallOf(const BodyTable& bodies, int x, const BodyForceFigures* figures) {
    const int parent = bodies[x].parent;
    if (parent < 0) return _V(0, 0, 0);
    const VECTOR3 r = bodies[x].pos - bodies[parent].pos;
    const double d2 = Dot(r, r);
    const double gm = figures[parent].gm + figures[x].gm;
    return r * (-gm / (d2 * std::sqrt(d2)));
}

}  // namespace

// P's acceleration relative to B, each falling toward the body it orbits:
// exact for a body and its parent alone, and off by the pull of the rest
// (the Sun's tide on the Moon's fall to the Earth: 1 %, 15 m over 1,000 s).
namespace {

// The same, given B's own fall (FallOf), which a row takes once.
VECTOR3 RelativeFallGiven(const BodyTable& bodies, int p, int b, const VECTOR3& fallB,
                          const BodyForceFigures* figures) {
    if (bodies[p].parent == b || bodies[b].parent == p) {
        const VECTOR3 r = bodies[p].pos - bodies[b].pos;
        const double d2 = Dot(r, r);
        const double gm = figures[p].gm + figures[b].gm;
        return r * (-gm / (d2 * std::sqrt(d2)));
    }
    return FallOf(bodies, p, figures) - fallB;
}

}  // namespace

VECTOR3 RelativeFall(const BodyTable& bodies, int p, int b) {
    const BodyForceFigures* figures = &ForceFiguresOf(0);
    return RelativeFallGiven(bodies, p, b, FallOf(bodies, b, figures), figures);
}

const BodyForceFigures& ForceFiguresOf(int body) {
    static const FiguresTable kTable;
    return kTable.figures[body];
}

namespace {

// What a row holds of body p seen from body b over a step that ends at the
// table's date.
struct RowFrame {
    const BodyTable* bodies;
    const BodyForceFigures* figures;  // ForceFiguresOf's table
    int body;
    VECTOR3 centre, centreVel, fallB;
    double back;  // s, from the step's end to its middle
};

void Fill(const RowFrame& f, int p, Perturber& item) {
    const BodyTable& bodies = *f.bodies;
    item.body = p;
    item.gm = f.figures[p].gm;
    item.rEnd_PB_G = bodies[p].pos - f.centre;
    item.v_PB_G = bodies[p].vel - f.centreVel;
    item.a_PB_G = RelativeFallGiven(bodies, p, f.body, f.fallB, f.figures);
    item.r_PB_G = item.rEnd_PB_G + item.v_PB_G * f.back;
    const double distance = Length(item.r_PB_G);
    item.indirect = item.r_PB_G * (1.0 / (distance * distance * distance));
    item.gmIndirect = item.indirect * item.gm;
    item.reach = Reach(item.gm, distance);
    item.reach2 = item.reach * item.reach;
}

// Whether a's place is before b's: nearer reach first, equal reaches in
// the order of the bodies (as the sort below leaves them).
bool Before(const Perturber& a, const Perturber& b) {
    return a.reach < b.reach || (a.reach == b.reach && a.body < b.body);
}

}  // namespace

const PerturberRow& PerturberRows::Make(const BodyTable& bodies, int body, double step) {
    PerturberRow& row = rows_[body];
    const int count = BodyCount();
    RowFrame f;
    f.bodies = &bodies;
    f.figures = &ForceFiguresOf(0);  // the table, looked up once
    f.body = body;
    f.centre = bodies[body].pos;
    f.centreVel = bodies[body].vel;
    f.fallB = FallOf(bodies, body, f.figures);
    f.back = -0.5 * step;
    row.mjd = bodies.Mjd();
    row.step = step;
    // The bodies' order of reach changes seldom from one frame to the next:
    // the row is filled again in the order it had, and sorted anew only when
    // that order is no longer the order of reach.
    if (row.count == count - 1) {
        bool ordered = true;
        for (int i = 0; i < row.count; ++i) {
            Fill(f, row.list[i].body, row.list[i]);
            ordered = ordered && (i == 0 || Before(row.list[i - 1], row.list[i]));
        }
        if (ordered) return row;
    }
    row.count = 0;
    // Each body into place in the order of reach (an insertion sort of
    // indices: a vessel stops at the first body out of reach).
    Perturber items[kMaxBodies];
    int order[kMaxBodies];
    int n = 0;
    for (int p = 0; p < count; ++p) {
        if (p == body) continue;
        Perturber& item = items[n];
        Fill(f, p, item);
        int at = n;
        while (at > 0 && items[order[at - 1]].reach > item.reach) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = n++;
    }
    for (int i = 0; i < n; ++i) row.list[i] = items[order[i]];
    row.count = n;
    return row;
}

bool PerturberRow::PlaceOf(int p, double fromEnd, VECTOR3& r_PB_G, VECTOR3& v_PB_G) const {
    for (int i = 0; i < count; ++i) {
        const Perturber& item = list[i];
        if (item.body != p) continue;
        r_PB_G = item.rEnd_PB_G + item.v_PB_G * fromEnd + item.a_PB_G * (0.5 * fromEnd * fromEnd);
        v_PB_G = item.v_PB_G + item.a_PB_G * fromEnd;
        return true;
    }
    return false;
}

void AddCentralPull(const VesselSample& s, ForceSum& sum) { sum.acc_G += CentralPull(s.figures->gm, s.r_VB_G); }

void AddFlattening(const VesselSample& s, ForceSum& sum) {
    const BodyForceFigures& f = *s.figures;
    if (f.j2 != 0.0) sum.acc_G += J2Pull(f.gm, f.j2, f.radius, s.b->pole, s.r_VB_G);
}

void AddOtherBodies(const VesselSample& s, ForceSum& sum) {
    if (!s.others) return;
    if (!s.othersTimed) {
        sum.acc_G += OtherBodiesPull(*s.others, s.r_VB_G);
        return;
    }
    const double r2 = Dot(s.r_VB_G, s.r_VB_G);
    const double t = s.othersFromEnd, half = 0.5 * t * t;
    for (int i = 0; i < s.others->count; ++i) {
        const Perturber& p = s.others->list[i];
        if (r2 < p.reach2) break;
        const VECTOR3 r_PB_G = p.rEnd_PB_G + p.v_PB_G * t + p.a_PB_G * half;
        const double s2 = Dot(r_PB_G, r_PB_G);
        sum.acc_G += TidalPull(p.gm, s.r_VB_G, r_PB_G, r_PB_G * (1.0 / (s2 * std::sqrt(s2))));
    }
}

void AddDrag(const VesselSample& s, ForceSum& sum) {
    if (!(s.air.density > 0) || !(s.mass > 0)) return;
    sum.acc_G += DragForce_G(s.air.density, s.airspeed_G, s.R_VG, s.cw, s.crossSections) * (1.0 / s.mass);
}

void AddRotationalDrag(const VesselSample& s, ForceSum& sum) {
    if (!(s.air.density > 0)) return;
    if (s.w_V.x == 0.0 && s.w_V.y == 0.0 && s.w_V.z == 0.0) return;
    sum.damping_V += RotationalDamping_V(s.air.density, Length(s.airspeed_G), s.size, s.rotDrag, s.w_V);
}

void SampleAir(VesselSample& s) {
    const BodyForceFigures& f = *s.figures;
    s.air = AirState();
    s.airspeed_G = s.v_VB_G;
    if (!f.air) return;
    const double height = Length(s.r_VB_G) - f.radius;
    if (!(height <= f.airTop)) return;
    s.air = AirAt(*f.air, f.surfaceGravity, height);
    s.airspeed_G = s.v_VB_G - GroundVelocity(*s.b, s.r_VB_G);
}

ForceList EveryForce() {
    ForceList list;
    list.pulls[list.pullCount++] = AddCentralPull;
    list.pulls[list.pullCount++] = AddFlattening;
    list.middle[list.middleCount++] = AddOtherBodies;
    list.air[list.airCount++] = AddDrag;
    list.air[list.airCount++] = AddRotationalDrag;
    list.thrust = AddThrust;
    list.knownPulls = list.flattening = list.otherBodies = list.knownAir = true;
    list.figures = &ForceFiguresOf(0);
    return list;
}

ForceList TwoBodyOnly() {
    ForceList list;
    list.pulls[list.pullCount++] = AddCentralPull;
    list.thrust = AddThrust;
    list.knownPulls = true;
    list.figures = &ForceFiguresOf(0);
    return list;
}

VECTOR3 PullAt(const VesselSample& s, const ForceList& forces) {
    ForceSum sum;
    for (int i = 0; i < forces.pullCount; ++i) forces.pulls[i](s, sum);
    return sum.acc_G;
}

VECTOR3 MiddlePullAt(const VesselSample& s, const ForceList& forces) {
    ForceSum sum;
    for (int i = 0; i < forces.middleCount; ++i) forces.middle[i](s, sum);
    return sum.acc_G;
}

ForceSum HeldForces(const VesselSample& s, const ForceList& forces) {
    ForceSum sum;
    if (s.air.density > 0)
        for (int i = 0; i < forces.airCount; ++i) forces.air[i](s, sum);
    if (forces.thrust) forces.thrust(s, sum);
    return sum;
}

}  // namespace sim

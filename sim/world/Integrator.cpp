#include "world/Integrator.h"

#include <cmath>

#include "world/Ground.h"
#include "world/HostMath.h"
#include "world/World.h"

namespace sim {

namespace {

// A step is short when the vessel's orbit turns by at most this much over
// it (rad, from its own body's pull) and it is at most kShortStep long:
// velocity Verlet then keeps a low orbit within 0.2 m over a day (0.12 m at
// the default 0.02 s).
const double kShortTurn = 3e-5;  // rad
const double kShortStep = 0.05;  // s

// The error a sub-step of a long step may make: relative to the position
// and velocity, with a floor for a place near the body's centre or a
// vessel at rest in it.
const double kRelativeError = 3e-10;
const double kPositionFloor = 1e-6;  // m
const double kVelocityFloor = 1e-9;  // m/s
// Sub-step control: the usual safety factor and bounds on its change.
const double kSafety = 0.9;
const double kMostGrowth = 5.0, kMostShrink = 0.2;
const int kMostSubSteps = 1000000;  // a frame never runs away with the host
// The first sub-step of a vessel: this share of its orbit's time scale.
const double kFirstTurn = 0.01;  // rad
// A stop inside a sub-step is found to this time (s) or height (m).
const double kStopTime = 1e-9;
const double kStopHeight = 1e-6;
const int kMostStopRounds = 100;

struct Point {
    VECTOR3 r, v, a;  // place, velocity, acceleration there
};

// A sub-step's end, its error against what it may make (1: all of it) and
// the factor the next sub-step's length may change by.
struct SubStep {
    Point end;
    double error = 0;
    double change = 1;
};

double ScaledError(const VECTOR3& er, const VECTOR3& ev, const Point& from, const Point& to) {
    const double scaleR = kPositionFloor + kRelativeError * std::fmax(Length(from.r), Length(to.r));
    const double scaleV = kVelocityFloor + kRelativeError * std::fmax(Length(from.v), Length(to.v));
    return std::fmax(Length(er) / scaleR, Length(ev) / scaleV);
}

// Gragg's modified midpoint rule over h in n parts, extrapolated to a part
// of length 0 (Bulirsch and Stoer): parts 2, 4, 6, ..., each column of the
// extrapolation two orders higher, until two columns agree within what the
// sub-step may make.
const int kGbsParts[] = {2, 4, 6, 8, 10, 12, 14, 16};
const int kGbsRows = sizeof kGbsParts / sizeof kGbsParts[0];
const int kGbsTargetRow = 5;  // the row a sub-step's length aims to converge in

SubStep GbsStep(const StepForces& f, double t, const Point& p, double h) {
    VECTOR3 tr[kGbsRows][kGbsRows], tv[kGbsRows][kGbsRows];
    SubStep out;
    for (int j = 0; j < kGbsRows; ++j) {
        const int n = kGbsParts[j];
        const double part = h / n;
        VECTOR3 r0 = p.r, v0 = p.v;
        VECTOR3 r1 = r0 + v0 * part, v1 = v0 + p.a * part;
        for (int m = 1; m < n; ++m) {
            const VECTOR3 a = f.At(t + m * part, r1, v1);
            const VECTOR3 r2 = r0 + v1 * (2 * part), v2 = v0 + a * (2 * part);
            r0 = r1;
            v0 = v1;
            r1 = r2;
            v1 = v2;
        }
        const VECTOR3 a = f.At(t + h, r1, v1);
        tr[j][0] = (r1 + r0 + v1 * part) * 0.5;
        tv[j][0] = (v1 + v0 + a * part) * 0.5;
        for (int k = 1; k <= j; ++k) {
            const double ratio = static_cast<double>(n) / kGbsParts[j - k];
            const double d = 1.0 / (ratio * ratio - 1);
            tr[j][k] = tr[j][k - 1] + (tr[j][k - 1] - tr[j - 1][k - 1]) * d;
            tv[j][k] = tv[j][k - 1] + (tv[j][k - 1] - tv[j - 1][k - 1]) * d;
        }
        if (j < 2) continue;
        out.end.r = tr[j][j];
        out.end.v = tv[j][j];
        out.error = ScaledError(tr[j][j] - tr[j][j - 1], tv[j][j] - tv[j][j - 1], p, out.end);
        // The usual control: the length that would make this row's error
        // a safe share of what it may be, and no more than doubled.
        const double order = 2.0 * j + 1;
        out.change = out.error > 0 ? kSafety * std::pow(0.5 / out.error, 1.0 / order) : kMostGrowth;
        if (out.error <= 1.0) {
            if (j > kGbsTargetRow) out.change = std::fmin(out.change, 0.8);
            out.end.a = f.At(t + h, out.end.r, out.end.v);
            return out;
        }
    }
    out.change = std::fmin(out.change, 0.5);
    return out;
}

// The long step's method.
SubStep (*const kStepper)(const StepForces&, double, const Point&, double) = GbsStep;

// The turn rate of an orbit at the place (rad/s): sqrt(GM / r³).
double OrbitRate(const StepForces& f, const VECTOR3& r) {
    const double d2 = Dot(r, r);
    if (!(d2 > 0)) return 0;
    return std::sqrt(f.sample->figures->gm / (d2 * std::sqrt(d2)));
}

// The time within [0, h] at which a height (of the vessel's lowest point
// above the ground, of its place above the air's top) falls to 0, from p at
// time t, where it is `lowStart` above and at t + h `lowEnd` below
// (Illinois' form of the false position).
template <class Height>
double CrossingTime(const StepForces& f, double t, const Point& p, double lowStart, double lowEnd, double h,
                    Height height) {
    double a = 0, b = h, ga = lowStart, gb = lowEnd;
    int side = 0;
    for (int round = 0; round < kMostStopRounds && b - a > kStopTime; ++round) {
        const double c = (a * gb - b * ga) / (gb - ga);
        const double gc = height(kStepper(f, t, p, c).end.r);
        if (std::fabs(gc) < kStopHeight) return c;
        if (gc > 0) {
            a = c;
            ga = gc;
            if (side == 1) gb *= 0.5;
            side = 1;
        } else {
            b = c;
            gb = gc;
            if (side == -1) ga *= 0.5;
            side = -1;
        }
    }
    return b;
}

}  // namespace

VECTOR3 StepForces::At(double t, const VECTOR3& r, const VECTOR3& v) const {
    VesselSample& s = *sample;
    s.r_VB_G = r;
    s.v_VB_G = v;
    s.othersTimed = true;
    s.othersFromEnd = t - step;
    VECTOR3 acc = PullAt(s, *list) + MiddlePullAt(s, *list);
    if (!resample) return acc + held_G;
    SampleAir(s);
    return acc + HeldForces(s, *list).acc_G;
}

Flight VelocityVerlet(VECTOR3& r, VECTOR3& v, const StepForces& forces, double from, double to) {
    const double step = to - from;
    v += (forces.StartPull(r) + forces.held_G) * (0.5 * step);
    r += v * (0.5 * step);
    v += forces.MiddlePull(r) * step;
    r += v * (0.5 * step);
    v += (forces.EndPull(r) + forces.held_G) * (0.5 * step);
    Flight out;
    out.at = to;
    return out;
}

Flight AdaptiveFlight(VECTOR3& r, VECTOR3& v, const StepForces& f, double from, double to) {
    Flight out;
    Point p;
    p.r = r;
    p.v = v;
    p.a = f.At(from, r, v);
    double h = f.lastSubStep && *f.lastSubStep > 0 ? *f.lastSubStep : kFirstTurn / std::fmax(OrbitRate(f, r), 1e-12);
    double t = from;
    double low = f.vessel ? LowestPointAt(*f.vessel, r) : 1.0;
    const BodyForceFigures& figures = *f.sample->figures;
    const double airTop = figures.air ? figures.radius + figures.airTop : -1.0;  // from the centre, m
    auto aboveAir = [airTop](const VECTOR3& at) { return Length(at) - airTop; };
    double air = aboveAir(r);
    for (int n = 0; t < to && n < kMostSubSteps; ++n) {
        const bool last = t + h >= to;
        const double take = last ? to - t : h;
        const SubStep sub = kStepper(f, t, p, take);
        const Point& next = sub.end;
        const double change = sub.change;
        if (!(sub.error <= 1.0) && take > kStopTime) {
            h = take * std::fmax(kMostShrink, std::fmin(1.0, change));
            continue;
        }
        // Accepted: the next sub-step as the error allows (the last one of a
        // span cut short says nothing about that).
        if (!last || change < 1.0) h = take * std::fmax(kMostShrink, std::fmin(kMostGrowth, change));
        const double airNext = aboveAir(next.r);
        if (airTop > 0 && air > kStopHeight && airNext <= 0) {
            // Into the air: the flight stops there, so that no sub-step
            // straddles the air's top, and goes on from it.
            const double at = CrossingTime(f, t, p, air, airNext, take, aboveAir);
            const Point entry = kStepper(f, t, p, at).end;
            r = entry.r;
            v = entry.v;
            out.stop = Flight::Air;
            out.at = t + at;
            if (f.lastSubStep) *f.lastSubStep = h;
            return out;
        }
        const double lowNext = f.vessel ? LowestPointAt(*f.vessel, next.r) : 1.0;
        if (low > 0 && lowNext <= 0) {
            const double at = CrossingTime(f, t, p, low, lowNext, take,
                                           [&f](const VECTOR3& at) { return LowestPointAt(*f.vessel, at); });
            const Point contact = kStepper(f, t, p, at).end;
            r = contact.r;
            v = contact.v;
            out.stop = Flight::Ground;
            out.at = t + at;
            if (f.lastSubStep) *f.lastSubStep = h;
            return out;
        }
        t = last ? to : t + take;
        p = next;
        low = lowNext;
        air = airNext;
        if (f.bodies && SphereBody(*f.bodies, f.body, p.r) != f.body) {
            out.stop = Flight::Sphere;
            break;
        }
    }
    r = p.r;
    v = p.v;
    out.at = t;
    if (f.lastSubStep) *f.lastSubStep = h;
    return out;
}

Flight FlightIntegrator(VECTOR3& r, VECTOR3& v, const StepForces& f, double from, double to) {
    const double step = to - from;
    if (step <= kShortStep && step * OrbitRate(f, r) <= kShortTurn) return VelocityVerlet(r, v, f, from, to);
    return AdaptiveFlight(r, v, f, from, to);
}

Flight UniformFlight(VECTOR3& r, VECTOR3& v, const StepForces& f, double from, double to) {
    const VECTOR3 a = f.held_G;
    double span = to - from;
    Flight out;
    out.at = to;
    if (f.vessel) {
        // The lowest point's height is linear in the place's y (the
        // orientation held over the step).
        const double low = LowestPointAt(*f.vessel, r);
        const double lowEnd = low + v.y * span + 0.5 * a.y * span * span;
        if (low > 0 && lowEnd <= 0) {
            const double root = std::sqrt(std::fmax(0.0, v.y * v.y - 2.0 * a.y * low));
            const double at = -v.y + root > 0 ? 2.0 * low / (-v.y + root) : span;
            span = std::fmin(std::fmax(at, 0.0), span);
            out.stop = Flight::Ground;
            out.at = from + span;
        }
    }
    r += v * span + a * (0.5 * span * span);
    v += a * span;
    return out;
}

}  // namespace sim

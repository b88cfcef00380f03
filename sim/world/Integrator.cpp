#include "Integrator.h"

#include <cmath>

#include "Ground.h"
#include "HostMath.h"
#include "HostModel.h"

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
const double kRelativeError = 1e-12;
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

// Dormand and Prince's 5(4) pair: nodes, the stages, the fifth-order
// weights and the differences to the fourth-order ones (the error).
const double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
const double a21 = 1.0 / 5;
const double a31 = 3.0 / 40, a32 = 9.0 / 40;
const double a41 = 44.0 / 45, a42 = -56.0 / 15, a43 = 32.0 / 9;
const double a51 = 19372.0 / 6561, a52 = -25360.0 / 2187, a53 = 64448.0 / 6561, a54 = -212.0 / 729;
const double a61 = 9017.0 / 3168, a62 = -355.0 / 33, a63 = 46732.0 / 5247, a64 = 49.0 / 176, a65 = -5103.0 / 18656;
const double b1 = 35.0 / 384, b3 = 500.0 / 1113, b4 = 125.0 / 192, b5 = -2187.0 / 6784, b6 = 11.0 / 84;
const double e1 = 71.0 / 57600, e3 = -71.0 / 16695, e4 = 71.0 / 1920, e5 = -17253.0 / 339200, e6 = 22.0 / 525,
             e7 = -1.0 / 40;

struct Point {
    VECTOR3 r, v, a;  // place, velocity, acceleration there
};

// One Dormand-Prince step of h from p (its acceleration known) at time t;
// the error of the step relative to what it may make, in `error`.
Point Dp5Step(const StepForces& f, double t, const Point& p, double h, double& error) {
    const VECTOR3 &r = p.r, &v = p.v, &k1 = p.a;
    const VECTOR3 r2 = r + v * (h * a21), v2 = v + k1 * (h * a21);
    const VECTOR3 k2 = f.At(t + c2 * h, r2, v2);
    const VECTOR3 r3 = r + (v * a31 + v2 * a32) * h, v3 = v + (k1 * a31 + k2 * a32) * h;
    const VECTOR3 k3 = f.At(t + c3 * h, r3, v3);
    const VECTOR3 r4 = r + (v * a41 + v2 * a42 + v3 * a43) * h, v4 = v + (k1 * a41 + k2 * a42 + k3 * a43) * h;
    const VECTOR3 k4 = f.At(t + c4 * h, r4, v4);
    const VECTOR3 r5 = r + (v * a51 + v2 * a52 + v3 * a53 + v4 * a54) * h,
                  v5 = v + (k1 * a51 + k2 * a52 + k3 * a53 + k4 * a54) * h;
    const VECTOR3 k5 = f.At(t + c5 * h, r5, v5);
    const VECTOR3 r6 = r + (v * a61 + v2 * a62 + v3 * a63 + v4 * a64 + v5 * a65) * h,
                  v6 = v + (k1 * a61 + k2 * a62 + k3 * a63 + k4 * a64 + k5 * a65) * h;
    const VECTOR3 k6 = f.At(t + h, r6, v6);
    Point out;
    out.r = r + (v * b1 + v3 * b3 + v4 * b4 + v5 * b5 + v6 * b6) * h;
    out.v = v + (k1 * b1 + k3 * b3 + k4 * b4 + k5 * b5 + k6 * b6) * h;
    out.a = f.At(t + h, out.r, out.v);
    const VECTOR3 er = (v * e1 + v3 * e3 + v4 * e4 + v5 * e5 + v6 * e6 + out.v * e7) * h;
    const VECTOR3 ev = (k1 * e1 + k3 * e3 + k4 * e4 + k5 * e5 + k6 * e6 + out.a * e7) * h;
    const double scaleR = kPositionFloor + kRelativeError * std::fmax(Length(r), Length(out.r));
    const double scaleV = kVelocityFloor + kRelativeError * std::fmax(Length(v), Length(out.v));
    error = std::fmax(Length(er) / scaleR, Length(ev) / scaleV);
    return out;
}

// The turn rate of an orbit at the place (rad/s): sqrt(GM / r³).
double OrbitRate(const StepForces& f, const VECTOR3& r) {
    const double d2 = Dot(r, r);
    if (!(d2 > 0)) return 0;
    return std::sqrt(f.sample->figures->gm / (d2 * std::sqrt(d2)));
}

// The time within [0, h] at which the vessel's lowest point meets the
// ground, from p at time t, where it is above the ground and `low` at t + h
// below it (Illinois' form of the false position).
double GroundTime(const StepForces& f, double t, const Point& p, double lowStart, double lowEnd, double h) {
    double a = 0, b = h, ga = lowStart, gb = lowEnd;
    int side = 0;
    double error;
    for (int round = 0; round < kMostStopRounds && b - a > kStopTime; ++round) {
        const double c = (a * gb - b * ga) / (gb - ga);
        const double gc = LowestPointAt(*f.vessel, Dp5Step(f, t, p, c, error).r);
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
    v += (forces.Pull(r) + forces.held_G) * (0.5 * step);
    r += v * (0.5 * step);
    v += forces.MiddlePull(r) * step;
    r += v * (0.5 * step);
    v += (forces.Pull(r) + forces.held_G) * (0.5 * step);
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
    for (int n = 0; t < to && n < kMostSubSteps; ++n) {
        const bool last = t + h >= to;
        const double take = last ? to - t : h;
        double error;
        const Point next = Dp5Step(f, t, p, take, error);
        const double change = error > 0 ? kSafety * std::pow(error, -0.2) : kMostGrowth;
        if (!(error <= 1.0) && take > kStopTime) {
            h = take * std::fmax(kMostShrink, std::fmin(1.0, change));
            continue;
        }
        // Accepted: the next sub-step as the error allows (the last one of a
        // span cut short says nothing about that).
        if (!last || change < 1.0) h = take * std::fmax(kMostShrink, std::fmin(kMostGrowth, change));
        const double lowNext = f.vessel ? LowestPointAt(*f.vessel, next.r) : 1.0;
        if (low > 0 && lowNext <= 0) {
            const double at = GroundTime(f, t, p, low, lowNext, take);
            double unused;
            const Point contact = Dp5Step(f, t, p, at, unused);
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

// A vessel's coast ahead. A scratch copy of its place and velocity flies
// frames of its own, with a body table and a row of the other bodies of its
// own set to each frame's date, through the host's integrator and force
// list: the same motion as the vessel's, at long frames (which it keeps
// accurate), with the same stops inside a frame (the ground, a change of
// sphere). Nothing of the world changes. The integrator is the host's own
// even where the world flies another one to measure it (velocity Verlet as
// one step per frame is no forecast at frames of hours); the forces are the
// world's list, its own body's point mass alone included where the world is
// set to that.
#include "api/Forecast.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "world/Bodies.h"
#include "world/BodyStates.h"
#include "world/FlightData.h"
#include "world/HostMath.h"
#include "world/Integrator.h"
#include "world/World.h"

namespace sim {

namespace {

const double kSecondsPerDay = 86400;
// A frame of the forecast: this share of the orbit's time scale, √(r³/GM),
// where the coast stands, within bounds (s). Within a frame the integrator
// takes the sub-steps its error allows; the frame decides where the other
// bodies' spheres stand (at its end) while the coast is tested against them.
const double kFrameShare = 0.02;
const double kShortestFrame = 10, kLongestFrame = kSecondsPerDay;  // s
// A frame in which the reference body changes is flown again in frames this
// many times shorter, down to kFineFrame: the change is placed to a fine
// frame, however long the coarse one was.
const double kRefinement = 16;
const double kFineFrame = 10;  // s
// A forecast never runs away with the host.
const long kMostFrames = 200000;
// Stops inside one frame (the air's top, a change of sphere) at most.
const int kMostLegs = 8;

// The scratch copy.
struct Coast {
    int body = -1;
    VECTOR3 r_VB_G = {{0, 0, 0}}, v_VB_G = {{0, 0, 0}};
    SubStepMemo subStep;
    PullMemo lastPull;
};

// What the integrator's stop at the ground reads of the vessel (its
// touchdown points, its orientation held) over the coast's body: a record
// of its own, so that the vessel's stays as it is.
struct Shape {
    explicit Shape(const VesselRec& v) {
        rec.def = v.def;
        rec.standHeight = v.standHeight;
        rec.motion.R_VG = v.motion.R_VG;
    }
    VesselRec rec;
};

// Where the bodies stand for the forecast's frames: its own, not the world's.
struct Sky {
    BodyTable bodies;
    PerturberRows rows;
};

double FrameFor(const Coast& c) {
    const double r = Length(c.r_VB_G);
    const double scale = std::sqrt(r * r * r / ForceFiguresOf(c.body).gm);
    return std::clamp(kFrameShare * scale, kShortestFrame, kLongestFrame);
}

enum class FrameEnd { Flown, Changed, Ground };

// One frame of `step` seconds from `start` (s from now): the coast flies it
// and, where it left its body's sphere or entered a moon's, is re-expressed
// about the new body where that stands then. `at`: when it changed or met
// the ground, s from now.
FrameEnd FlyFrame(World& w, Shape& shape, Sky& sky, double mjd0, double start, double step, Coast& c,
                  double& at) {
    const VesselRec& v = shape.rec;
    shape.rec.body = c.body;
    sky.bodies.Update(mjd0 + (start + step) / kSecondsPerDay);
    VesselSample sample;
    sample.b = &sky.bodies[c.body];
    sample.figures = &ForceFiguresOf(c.body);
    sample.others = &sky.rows.Row(sky.bodies, c.body, step);
    sample.R_VG = v.motion.R_VG;
    // Every pull; no thrust and no air (held at zero, never sampled).
    StepForces forces;
    forces.sample = &sample;
    forces.list = &w.forces;
    forces.step = step;
    forces.vessel = &v;
    forces.bodies = &sky.bodies;
    forces.body = c.body;
    forces.lastSubStep = &c.subStep;
    forces.lastPull = &c.lastPull;
    double t = 0;
    for (int leg = 0; leg < kMostLegs && t < step; ++leg) {
        const Flight flight = FlightIntegrator(c.r_VB_G, c.v_VB_G, forces, t, step);
        t = flight.at;
        if (flight.stop == Flight::Ground) {
            at = start + t;
            return FrameEnd::Ground;
        }
        if (flight.stop != Flight::Air) break;
    }
    // At a stop of the sphere, or at the frame's end as the world's own
    // change of reference bodies after its motion.
    const int to = SphereBody(sky.bodies, c.body, c.r_VB_G);
    VECTOR3 r_PB_G, v_PB_G;
    if (to == c.body || !sample.others->PlaceOf(to, t - step, r_PB_G, v_PB_G)) return FrameEnd::Flown;
    c.r_VB_G = c.r_VB_G - r_PB_G;
    c.v_VB_G = c.v_VB_G - v_PB_G;
    c.body = to;
    c.subStep = SubStepMemo();
    at = start + t;
    return FrameEnd::Changed;
}

Vec3 ToVec(const VECTOR3& v) { return Vec3{v.x, v.y, v.z}; }

// What a pilot reads of the coast where it stands, with the date's bodies.
void Reading(const Coast& c, const VesselRec& v, const Sky& sky, FlightData& out) {
    const BodyState& b = sky.bodies[c.body];
    const VECTOR3 air = c.v_VB_G - GroundVelocity(b, c.r_VB_G);
    const VECTOR3 airspeed = HorizonVector(GlobalToTurning(b, c.r_VB_G), GlobalToTurning(b, air));
    ComputeFlightData(c.body, c.r_VB_G, c.v_VB_G, v.motion.R_VG, b.rot, airspeed, false, out);
}

// After a change into a body's sphere while closing in on it: on to the
// closest point (the radial speed turns from in to out), within the horizon.
void FlyToPeriapsis(World& w, Shape& shape, Sky& sky, double mjd0, double t, double horizon, Coast& c,
                    CoastForecast& out) {
    const int body = c.body;
    for (long n = 0; t < horizon && n < kMostFrames; ++n) {
        const double step = std::min(FrameFor(c), horizon - t);
        double at = 0;
        const FrameEnd end = FlyFrame(w, shape, sky, mjd0, t, step, c, at);
        if (end == FrameEnd::Ground) {
            out.meetsGround = true;
            return;
        }
        t += step;
        // Out of its sphere again before its periapsis, or past it.
        if (end == FrameEnd::Changed || c.body != body) return;
        if (Dot(c.r_VB_G, c.v_VB_G) >= 0) {
            Reading(c, shape.rec, sky, out.there);
            out.periapsisAfter = t;
            return;
        }
    }
}

}  // namespace

bool ForecastCoast(World& w, const VesselRec& v, double horizon, CoastForecast& out) {
    out = CoastForecast();
    if (v.body < 0 || v.motion.resting || !(horizon > 0)) return false;
    const auto sky = std::make_unique<Sky>();
    const auto shape = std::make_unique<Shape>(v);
    const double mjd0 = w.Mjd();
    Coast c;
    c.body = v.body;
    c.r_VB_G = v.motion.r_VB_G;
    c.v_VB_G = v.motion.v_VB_G;
    double t = 0;
    bool closing = Dot(c.r_VB_G, c.v_VB_G) < 0;
    // While a change is being placed: frames of `fine` seconds until then.
    double fine = 0, fineUntil = -1;
    for (long n = 0; t < horizon && n < kMostFrames; ++n) {
        double step = t < fineUntil ? std::min(fine, fineUntil - t) : FrameFor(c);
        step = std::min(step, horizon - t);
        const Coast before = c;
        const int from = c.body;
        double at = 0;
        const FrameEnd end = FlyFrame(w, *shape, *sky, mjd0, t, step, c, at);
        if (end == FrameEnd::Changed && step > kFineFrame) {
            c = before;
            fine = std::max(kFineFrame, step / kRefinement);
            fineUntil = t + step;
            continue;
        }
        if (end == FrameEnd::Ground) {
            out.outcome = CoastForecast::Ground;
            out.after = at;
            out.from = BodyAt(c.body).name;
            return true;
        }
        if (end == FrameEnd::Changed) {
            out.outcome = CoastForecast::BodyChange;
            out.after = at;
            out.from = BodyAt(from).name;
            out.to = BodyAt(c.body).name;
            out.pos = ToVec(c.r_VB_G);
            out.vel = ToVec(c.v_VB_G);
            Reading(c, shape->rec, *sky, out.there);
            if (Dot(c.r_VB_G, c.v_VB_G) < 0) FlyToPeriapsis(w, *shape, *sky, mjd0, at, horizon, c, out);
            return true;
        }
        t += step;
        if (closing && Dot(c.r_VB_G, c.v_VB_G) >= 0) {
            closing = false;
            Reading(c, shape->rec, *sky, out.pass);
            out.passAfter = t;
        }
    }
    out.after = t;
    return true;
}

}  // namespace sim

// The integrator of a vessel's flight over a body, apart from the forces: it
// reads them through StepForces and moves the position and velocity over a
// span of the frame's step. The world holds the one it uses
// (World::integrator); any function of this signature can take its place.
//
// The host's own (FlightIntegrator) takes a short step (the default frame's)
// as one step of velocity Verlet, and a long one in adaptive sub-steps of
// Gauss-Radau collocation of fifteenth order (Everhart's method, IAS15's
// control), each sub-step as long as the forces allow at the error it
// keeps; docs/host-bodies.md gives the bound. Inside a long step it stops where the
// vessel's lowest point meets the ground, where it enters its body's air,
// and where it leaves its reference body's sphere of influence (or enters a
// moon's), so that the motion carries on from there.
#pragma once

#include "OrbiterAPI.h"
#include "world/BodyStates.h"
#include "world/Vessel.h"
#include "world/forces/VesselForces.h"

namespace sim {

struct VesselRec;

// The forces of one vessel over one frame step, as an integrator asks for
// them. Times are seconds from the start of the frame's step.
struct StepForces {
    VesselSample* sample = nullptr;  // null: the flat world (no pull)
    const ForceList* list = nullptr;
    VECTOR3 held_G = {{0, 0, 0}};  // held over the step (air, thrust; the flat world's gravity), m/s²
    double step = 0;               // the frame's, s
    // The air acts on the vessel: a sub-step of a long step takes the air's
    // forces and the thrust again where it is (they are held over a short one).
    bool resample = false;
    // For the stops of a long step: the vessel (its lowest point, with its
    // orientation at the step's start) and the bodies.
    const VesselRec* vessel = nullptr;
    const BodyTable* bodies = nullptr;
    int body = -1;
    SubStepMemo* lastSubStep = nullptr;  // the last sub-step the vessel took (kept between frames)
    PullMemo* lastPull = nullptr;   // the own body's pull where the last step ended

    // The vessel's own body's pull at a place (and its flattening).
    VECTOR3 Pull(const VECTOR3& r_VB_G) const {
        sample->othersTimed = false;
        sample->r_VB_G = r_VB_G;
        return PullAt(*sample, *list);
    }
    // The same at the step's start: the pull the last step ended with when
    // it ended here (its body's pole then a frame older: a change of some
    // 1e-14 rad), and at its end, kept for the next step.
    VECTOR3 StartPull(const VECTOR3& r_VB_G) const {
        if (lastPull && lastPull->body == body && lastPull->r_VB_G.x == r_VB_G.x && lastPull->r_VB_G.y == r_VB_G.y &&
            lastPull->r_VB_G.z == r_VB_G.z)
            return lastPull->pull_G;
        return Pull(r_VB_G);
    }
    VECTOR3 EndPull(const VECTOR3& r_VB_G) const {
        const VECTOR3 pull = Pull(r_VB_G);
        if (lastPull) {
            lastPull->r_VB_G = r_VB_G;
            lastPull->pull_G = pull;
            lastPull->body = body;
        }
        return pull;
    }
    // The other bodies' pull at a place, as they stand at the step's middle.
    VECTOR3 MiddlePull(const VECTOR3& r_VB_G) const {
        sample->othersTimed = false;
        sample->r_VB_G = r_VB_G;
        return MiddlePullAt(*sample, *list);
    }
    // The whole acceleration at time t, place and velocity: every pull, the
    // other bodies where they stand then, the air's forces and the thrust.
    // `point`: the sub-step's point asked for (1 to 7), -1 at any other time.
    // `rest_G`, when given, gets the part of it that is not its own body's
    // pulls (OwnPulls): the other bodies', the air's and the thrust.
    VECTOR3 At(double t, const VECTOR3& r_VB_G, const VECTOR3& v_VB_G, int point = -1,
               VECTOR3* rest_G = nullptr) const;
    // Its own body's pull and flattening alone at a place.
    VECTOR3 OwnPulls(const VECTOR3& r_VB_G) const;

    // The other bodies' places at the times of the points of a sub-step
    // (slot n for point n, asked again in each of its rounds; slot 0 for any
    // other time), nearest reach first, as far as a place asked for needed
    // them.
    struct PlacesAt {
        double t = -1;
        int count = 0;
        VECTOR3 r_PB_G[kMaxBodies], indirect[kMaxBodies];  // m; r_PB_G / |r_PB_G|³, 1/m²
    };
    static const int kPlaceTimes = 8;
    mutable PlacesAt places[kPlaceTimes];
    // After a change of body: the places kept were seen from the old one.
    void ForgetPlaces() {
        for (PlacesAt& p : places) p.t = -1;
    }
};

// Where a flight over a span stopped.
struct Flight {
    enum Stop { End, Ground, Sphere, Air } stop = End;
    double at = 0;  // s from the start of the frame's step
};

using Integrator = Flight (*)(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double from, double to);

// Velocity Verlet over the whole span as one step: half a kick, a drift,
// half a kick at the new place; the drift split at its middle by the other
// bodies' kick. Second order and symplectic: orbits (energy and semi-major
// axis) do not drift. It does not stop inside the span.
Flight VelocityVerlet(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double from, double to);

// Adaptive Gauss-Radau sub-steps with the stops above.
Flight AdaptiveFlight(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double from, double to);

// A step is short when the vessel's orbit turns by at most kShortVerletTurn
// over it (rad, from its own body's pull) and it is at most kShortVerletStep
// long: velocity Verlet then keeps a low orbit within 0.2 m over a day
// (0.12 m at the default 0.02 s).
const double kShortVerletTurn = 3e-5;  // rad
const double kShortVerletStep = 0.05;  // s

// Verlet for a step short against the vessel's orbital time scale, the
// adaptive flight for any longer one.
Flight FlightIntegrator(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double from, double to);

// Exact under a uniform acceleration (the flat world's gravity and a held
// thrust); stops where the lowest point of `vessel` meets the ground (y = 0).
Flight UniformFlight(VECTOR3& r_VB_G, VECTOR3& v_VB_G, const StepForces& forces, double from, double to);

}  // namespace sim

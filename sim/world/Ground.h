// The ground under a vessel: resting on it, lifting off it, coming down on
// it. Heights are measured along "up": the flat world's y, a body's radius
// (its ground a sphere of its mean radius).
//
// - A vessel in flight whose lowest point (touchdown points, or its origin,
//   less its stand height, without them) reaches the ground comes down in
//   that frame: it is set on the ground, touches it, and still reports the
//   velocity it came down with.
// - From the next frame it rests: velocity and turn rate 0 relative to the
//   ground, which carries it round as its body turns (it keeps longitude,
//   latitude and heading). A resting vessel stays resting unless its thrust
//   lifts it (net acceleration upward) clear of the ground within the step;
//   it leaves with the ground's velocity. A push that only turns it about a
//   point still on the ground leaves it standing where it stood.
//   Thrust along the ground does not move it (the ground holds it); a
//   velocity set from outside slides it along the ground, and a turn rate set
//   from outside turns it where it stands.
// - Only an assembly's leader stands on the ground; its members are carried.
#pragma once

#include <cmath>

#include "OrbiterAPI.h"
#include "world/HostMath.h"
#include "world/Vessel.h"

namespace sim {

class World;

// Where a resting vessel stood as the ground held it (global axes).
struct GroundPose {
    VECTOR3 r_VB_G, v_VB_G;
    MATRIX3 R_VG;
};

// A vessel that came down in the last frame kept the speed it came down with
// for that frame's callbacks (the crash test reads it). Before its next step
// it stands at rest on the ground (no speed, no turn over it), so that no
// force of that speed, the air's drag, acts on it or lifts it off again.
void SettleAfterTouchdown(World& w, VesselRec& v);

// A resting vessel's step. `lift_G` is its acceleration where it stands
// (every pull and force but the ground's). True when it stays on the ground
// (its step is done); false when it lifted off, with the ground's velocity,
// to fly the step.
bool StayOnGround(World& w, VesselRec& v, const VECTOR3& lift_G, double step);

// A vessel that lifted off at the start of the step (`stood`: as the ground
// held it then) but whose lowest point is on or below the ground at its end
// did not leave the ground: its push only turned it about a point still on
// the ground (one hover engine of two, say). It stands where it stood, at
// rest (true). False, changing nothing, when it came clear of the ground.
bool StandsWhereItStood(World& w, VesselRec& v, const GroundPose& stood);

// After a step of flight: sets the vessel on the ground where its lowest
// point reached it (true), keeping the velocity it came down with.
bool ComeDown(World& w, VesselRec& v);
// Sets a vessel down where its lowest point met the ground `beforeEnd`
// seconds before the step's end: the ground, turning on, carries it (place,
// orientation and the velocity it came down with) to the step's end.
void SetDown(World& w, VesselRec& v, double beforeEnd);

// Height of the vessel's lowest point above its ground were its origin at
// `pos` (its orientation as it is), m.
double LowestPointAt(const VesselRec& v, const VECTOR3& pos);
// How far below its origin any point of the vessel can reach, whatever its
// orientation: its farthest touchdown point's distance, or its stand
// height without them, m. (Inline: the coasting step asks it every frame.)
inline double GroundReach(const VesselRec& v) {
    if (!v.def.hasTouchdown) return v.standHeight;
    const VECTOR3* t = v.def.touchdown;
    return std::sqrt(std::fmax(std::fmax(Dot(t[0], t[0]), Dot(t[1], t[1])), Dot(t[2], t[2])));
}
// Where, its origin at a place, no point of the vessel can reach down to
// the ground (its lowest point is then surely above it): the test on the
// origin's distance alone, without turning the touchdown points. Taken for
// the vessel as it is, to test many places.
struct GroundClearance {
    bool flat = false;  // the flat world: `bound` is a height (y), else a squared distance from the centre
    double bound = 0;   // m or m²; over a body 0 where no place is clear
    bool Clear(const VECTOR3& pos) const {
        return flat ? pos.y > bound : bound > 0 && pos.x * pos.x + pos.y * pos.y + pos.z * pos.z > bound;
    }
};
GroundClearance ClearanceOf(const VesselRec& v);

// Moves the vessel along "up" until its lowest point is on the ground.
void SetOnGround(VesselRec& v);

// The ground's velocity at a place of the vessel's frame.
VECTOR3 GroundVelocityAt(World& w, const VesselRec& v, const VECTOR3& pos);

}  // namespace sim

// States given from outside the motion (the runner, scripts, tests): a
// vessel put somewhere or given a velocity meets the ground as a flying
// vessel would.
#include "world/HostMath.h"
#include "world/Motion.h"
#include "world/World.h"

namespace sim {

// A vessel set down from outside stands on the ground when its lowest point
// is at or below it; otherwise it flies on.
void World::SetDown(VesselRec& v) {
    MotionState& m = v.motion;
    m.justLanded = false;
    if (LowestPoint(v) <= kGroundTolerance) {
        PlaceResting(v);
    } else {
        m.resting = false;
        m.groundContact = false;
    }
    AfterPoseChange(v);
}

void World::SetVelocity(VesselRec& v, const VECTOR3& vel) {
    MotionState& m = v.motion;
    m.justLanded = false;
    m.v_VB_G = vel;
    // A resting vessel stays down unless the velocity, taken over its
    // ground (which turns with its body), leaves it: then it keeps the
    // velocity's level part.
    const VECTOR3 up = UpAt(v, m.r_VB_G);
    const VECTOR3 ground = v.body >= 0 ? GroundVelocity(Body(v.body), m.r_VB_G) : Zero3();
    const double climb = Dot(m.v_VB_G - ground, up);
    if (m.resting && climb <= 0) {
        m.v_VB_G = m.v_VB_G - up * climb;
    } else {
        m.resting = false;
        m.groundContact = false;
    }
    SyncFollowers(v);
}

}  // namespace sim

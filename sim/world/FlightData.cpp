// Flight data from a vessel's state, on the surface conversions of the
// bodies (Bodies.h): what is "up", "east" and "north" at a place is theirs.
#include "world/FlightData.h"

#include <cmath>
#include <limits>

#include "world/Assembly.h"
#include "world/Bodies.h"
#include "world/BodyStates.h"
#include "world/forces/VesselForces.h"
#include "world/HostMath.h"
#include "world/Motion.h"
#include "world/World.h"

namespace sim {

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();
const double kFullTurnMargin = 1e-9;  // rad

// Pitch and bank from the vessel's axes given in the horizon frame (x east,
// y up, z north).
void Attitude(const VECTOR3& right, const VECTOR3& up, const VECTOR3& nose, FlightData& out) {
    out.pitch = std::asin(std::fmax(-1.0, std::fmin(1.0, nose.y)));
    out.bank = std::atan2(-right.y, up.y) + 0.0;  // never -0 in a readout
}

// The two-body orbit of a state relative to a body's centre. The global
// frame is left-handed, so the cross product's formula gives minus the
// angular momentum: its component along the pole is negated for the
// inclination.
void Orbit(double gm, double radius, const VECTOR3& rel, const VECTOR3& vel, const VECTOR3& pole, FlightData& out) {
    const double r = Length(rel);
    if (!(r > 0) || !(gm > 0)) return;
    const VECTOR3 h = Cross(rel, vel);
    const double h2 = Dot(h, h);
    const double energy = Dot(vel, vel) / 2 - gm / r;  // J/kg
    out.hasOrbit = true;
    out.eccentricity = std::sqrt(std::fmax(0.0, 1 + 2 * energy * h2 / (gm * gm)));
    const double hLength = std::sqrt(h2);
    out.inclination = hLength > 0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, -Dot(h, pole) / hLength))) : 0;
    // From the angular momentum, which holds for every kind of orbit.
    out.periapsisAltitude = h2 / gm / (1 + out.eccentricity) - radius;
    // A bound orbit by its energy: a straight fall (e rounds to 1) has an
    // apoapsis and a period too.
    if (energy < 0) {
        const double a = -gm / (2 * energy);
        out.semiMajorAxis = a;
        out.apoapsisAltitude = a * (1 + out.eccentricity) - radius;
        out.period = 2 * PI * std::sqrt(a * a * a / gm);
    } else {
        out.semiMajorAxis = energy != 0 ? -gm / (2 * energy) : kInfinity;
        out.apoapsisAltitude = kInfinity;
        out.period = kInfinity;
    }
}

}  // namespace

void ComputeFlightData(int body, const VECTOR3& rel, const VECTOR3& vel, const MATRIX3& rot, const MATRIX3& bodyRot,
                       const VECTOR3& airspeed, bool landed, FlightData& out) {
    out = FlightData();
    out.bodyIndex = body;
    out.speed = Length(vel);
    out.airspeed = airspeed;
    out.airspeedMagnitude = Length(airspeed);
    out.verticalSpeed = airspeed.y;
    out.horizontalSpeed = std::sqrt(airspeed.x * airspeed.x + airspeed.z * airspeed.z);
    const VECTOR3 right = Mul(rot, _V(1, 0, 0)), up = Mul(rot, _V(0, 1, 0)), nose = Mul(rot, _V(0, 0, 1));
    if (body < 0) {
        // The global axes are the horizon's.
        out.altitude = rel.y;
        Attitude(right, up, nose, out);
        out.heading = std::atan2(nose.x, nose.z);
        if (out.heading < 0) out.heading += 2 * PI;
        return;
    }
    const Body& b = BodyAt(body);
    out.body = b.name;
    out.bodyRadius = b.radius;
    out.altitude = Length(rel) - b.radius;
    out.onGlobe = true;
    // The air the forces see at this height.
    const BodyForceFigures& figures = ForceFiguresOf(body);
    if (figures.air && out.altitude <= figures.airTop) {
        const AirState air = AirAt(*figures.air, figures.surfaceGravity, out.altitude);
        out.density = air.density;
        out.dynamicPressure = 0.5 * out.density * out.airspeedMagnitude * out.airspeedMagnitude;
        out.mach = air.speedOfSound > 0 ? out.airspeedMagnitude / air.speedOfSound : 0;
    }
    // Place and attitude on the turning body; the orbit in the global axes.
    const VECTOR3 turning = TMul(bodyRot, rel);
    SurfaceCoordinates(turning, Mul(Transpose(bodyRot), rot), out.longitude, out.latitude, out.heading);
    // A heading a rounding below a full turn is north.
    if (out.heading > 2 * PI - kFullTurnMargin) out.heading = 0;
    Attitude(HorizonVector(turning, TMul(bodyRot, right)), HorizonVector(turning, TMul(bodyRot, up)),
             HorizonVector(turning, TMul(bodyRot, nose)), out);
    if (!landed) Orbit(BodyGM(body), b.radius, rel, vel, Mul(bodyRot, _V(0, 1, 0)), out);
}

VECTOR3 HorizonAirspeed(const VesselRec& v) {
    if (v.body < 0) return v.motion.v_VB_G;
    World* w = g_currentWorld;
    if (!w) return Zero3();
    const BodyState& b = w->Body(v.body);
    // The air turns with the ground.
    const VECTOR3 air = v.motion.v_VB_G - GroundVelocity(b, v.motion.r_VB_G);
    return HorizonVector(GlobalToTurning(b, v.motion.r_VB_G), GlobalToTurning(b, air));
}

void VesselFlightData(const VesselRec& v, FlightData& out) {
    World* w = g_currentWorld;
    const MATRIX3 bodyRot = v.body >= 0 && w ? w->Body(v.body).rot : Identity3();
    // A member of a landed assembly stands with it: no orbit either.
    const bool landed = v.motion.groundContact || (w && CarriedOnGround(*w, v));
    ComputeFlightData(v.body, v.motion.r_VB_G, v.motion.v_VB_G, v.motion.R_VG, bodyRot, HorizonAirspeed(v), landed,
                      out);
}

}  // namespace sim

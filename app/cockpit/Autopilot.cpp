// Steering of the autopilots. Each axis of the vessel (x pitch, y yaw, z
// bank, rates as VROT: +x raises the nose, +y turns it left, +z lowers the
// right wing) is flown on its own: the angle off the hold asks for a turn
// rate, and the pair of attitude thrusters of that axis fires in proportion
// to the rate still missing.
#include "cockpit/Autopilot.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Turn rate asked per radian off the hold, 1/s, and the fastest asked, rad/s.
constexpr double kAimGain = 0.5;
constexpr double kMaxAimRate = 0.1;
// Share of the missing turn rate made up in one frame, and the turning of an
// axis at full level assumed until it is learnt, rad/s² (low: the first
// frames learn it without a kick).
constexpr double kRateShare = 0.5;
constexpr double kFirstAccel = 0.05;
// Frames at a level below this teach nothing (the turn is mostly noise), and
// a new measure of an axis' turning weighs this much against the ones before.
constexpr double kLearnLevel = 0.2;
constexpr double kLearnWeight = 0.2;
// Kill-rotation: spin below which the vessel is still, rad/s.
constexpr double kStillRate = 1e-4;
// Hover hold: level per m/s of vertical speed missing, level learnt per m
// missed, vertical speed asked per metre off the altitude (1/s) and the
// fastest asked, m/s.
constexpr double kHoverGain = 0.05;
constexpr double kHoverLearn = 0.05;
constexpr double kAltitudeGain = 0.5;
constexpr double kMaxHoverSpeed = 3.0;
// Below this a vector has no direction.
constexpr double kTiny = 1e-9;

struct V {
    double x, y, z;
};
V operator-(V a) { return {-a.x, -a.y, -a.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(V a) { return std::sqrt(Dot(a, a)); }
V Of(const sim::Vec3& v) { return {v.x, v.y, v.z}; }

// A global direction in the vessel's own axes (local = Rᵀ global).
V ToLocal(const double* r, V g) {
    return {r[0] * g.x + r[3] * g.y + r[6] * g.z, r[1] * g.x + r[4] * g.y + r[7] * g.z,
            r[2] * g.x + r[5] * g.y + r[8] * g.z};
}
V ToGlobal(const double* r, V l) {
    return {r[0] * l.x + r[1] * l.y + r[2] * l.z, r[3] * l.x + r[4] * l.y + r[5] * l.z,
            r[6] * l.x + r[7] * l.y + r[8] * l.z};
}

// Up where the vessel is: away from the centre (flat world: +y).
V Up(const sim::VesselInfo& info) {
    const V r = Of(info.pos);
    return info.body.empty() || Norm(r) < kTiny ? V{0, 1, 0} : (1 / Norm(r)) * r;
}

// The global direction the nose is held to; false without one.
bool Target(AttitudeHold hold, const sim::VesselInfo& info, V& d) {
    const V r = Of(info.pos), v = Of(info.vel);
    switch (hold) {
    case AttitudeHold::Prograde: d = v; break;
    case AttitudeHold::Retrograde: d = -v; break;
    case AttitudeHold::Normal: d = Cross(r, v); break;
    case AttitudeHold::Antinormal: d = -Cross(r, v); break;
    case AttitudeHold::RadialOut: d = Up(info); break;
    case AttitudeHold::RadialIn: d = -Up(info); break;
    case AttitudeHold::Level: {
        const V up = Up(info);
        const V nose = ToGlobal(info.rotation, {0, 0, 1});
        d = nose - Dot(nose, up) * up;
        // Nose straight up or down: any heading is as good; keep the belly's.
        if (Norm(d) < kTiny) d = ToGlobal(info.rotation, {0, Dot(nose, up) > 0 ? -1.0 : 1.0, 0});
        break;
    }
    default: return false;
    }
    if (Norm(d) < kTiny) return false;
    d = (1 / Norm(d)) * d;
    return true;
}

double Clamp(double x, double limit) { return std::max(-limit, std::min(limit, x)); }

// The two groups of one axis: the one that raises its rate, the one that lowers it.
struct AxisGroups {
    const char* raise;
    const char* lower;
};
const AxisGroups kAxes[3] = {{"pitchup", "pitchdown"}, {"yawleft", "yawright"}, {"bankright", "bankleft"}};

}  // namespace

const char* AttitudeHoldName(AttitudeHold hold) {
    switch (hold) {
    case AttitudeHold::None: return "off";
    case AttitudeHold::KillRotation: return "kill rotation";
    case AttitudeHold::Prograde: return "prograde";
    case AttitudeHold::Retrograde: return "retrograde";
    case AttitudeHold::Normal: return "normal";
    case AttitudeHold::Antinormal: return "antinormal";
    case AttitudeHold::RadialOut: return "radial out";
    case AttitudeHold::RadialIn: return "radial in";
    case AttitudeHold::Level: return "level";
    }
    return "off";
}

std::vector<GroupLevel> SteerAttitude(AttitudeHold hold, const sim::VesselInfo& info, double dt, AttitudeState& state,
                                      bool& still) {
    still = false;
    const double w[3] = {info.angVel.x, info.angVel.y, info.angVel.z};
    for (int axis = 0; axis < 3 && state.primed && dt > 0; ++axis) {
        if (std::fabs(state.level[axis]) < kLearnLevel) continue;
        const double a = (w[axis] - state.rate[axis]) / (state.level[axis] * dt);
        if (a > 0) state.accel[axis] = state.accel[axis] == 0 ? a : (1 - kLearnWeight) * state.accel[axis] + kLearnWeight * a;
    }
    double wanted[3] = {0, 0, 0};
    if (hold == AttitudeHold::None) return {};
    if (hold == AttitudeHold::KillRotation) {
        still = std::fabs(w[0]) < kStillRate && std::fabs(w[1]) < kStillRate && std::fabs(w[2]) < kStillRate;
    } else {
        V d;
        if (!Target(hold, info, d)) return {};
        const V l = ToLocal(info.rotation, d);
        wanted[0] = Clamp(kAimGain * std::atan2(l.y, l.z), kMaxAimRate);   // nose up toward a target above
        wanted[1] = Clamp(kAimGain * std::atan2(-l.x, l.z), kMaxAimRate);  // nose left toward one on the left
        if (hold == AttitudeHold::Level) {
            const V up = ToLocal(info.rotation, Up(info));
            wanted[2] = Clamp(kAimGain * std::atan2(up.x, up.y), kMaxAimRate);  // right wing high: lower it
        }
    }
    std::vector<GroupLevel> out;
    state.primed = true;
    for (int axis = 0; axis < 3; ++axis) {
        const double accel = state.accel[axis] > 0 ? state.accel[axis] : kFirstAccel;
        const double level = still || !(dt > 0) ? 0 : Clamp(kRateShare * (wanted[axis] - w[axis]) / (accel * dt), 1.0);
        state.rate[axis] = w[axis];
        state.level[axis] = level;
        out.push_back({kAxes[axis].raise, level > 0 ? level : 0});
        out.push_back({kAxes[axis].lower, level < 0 ? -level : 0});
    }
    return out;
}

double AttitudeError(AttitudeHold hold, const sim::VesselInfo& info, const sim::FlightData& flight) {
    V d;
    if (hold == AttitudeHold::KillRotation || !Target(hold, info, d)) return -1;
    const V nose = ToGlobal(info.rotation, {0, 0, 1});
    const double off = std::acos(std::max(-1.0, std::min(1.0, Dot(nose, d))));
    return hold == AttitudeHold::Level ? std::max(std::fabs(flight.pitch), std::fabs(flight.bank)) : off;
}

double SteerHover(HoverState& state, const sim::FlightData& flight, double dt) {
    const double speed = state.hold == HoverHold::Altitude
                             ? Clamp(kAltitudeGain * (state.target - flight.altitude), kMaxHoverSpeed)
                             : state.target;
    const double missing = speed - flight.verticalSpeed;
    state.integral = std::max(0.0, std::min(1.0, state.integral + kHoverLearn * missing * dt));
    return std::max(0.0, std::min(1.0, state.integral + kHoverGain * missing));
}

}  // namespace app

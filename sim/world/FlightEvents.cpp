// Flight events the motion does not tell itself (it tells touchdowns,
// entries into the air and changes of reference body at their times inside
// the step), found by comparing each vessel before and after the frame's
// motion: lift-off, the apsides and leaving the air. Their times are read
// from the two ends of the step: the apsides by interpolating the radial
// speed to its zero, the rest at the end of the step (the motion may report
// exact in-step times for these too later, and they would take them).
#include "world/FlightEvents.h"

#include <cmath>
#include <cstdio>

#include "world/Bodies.h"
#include "world/FlightData.h"
#include "world/Motion.h"
#include "world/forces/Atmosphere.h"
#include "world/forces/VesselForces.h"
#include "world/World.h"

namespace sim {

namespace {

double Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Whether the vessel is in its body's air: what its flight data's density
// tells, without the rest of the flight data.
bool InAir(const VesselRec& v) {
    const BodyForceFigures& f = ForceFiguresOf(v.body);
    if (!f.air) return false;
    const double height = std::sqrt(Dot(v.motion.r_VB_G, v.motion.r_VB_G)) - f.radius;
    return height <= f.airTop && AirThere(*f.air, height);
}

FlightMark MarkOf(const VesselRec& v) {
    FlightMark m;
    m.vessel = &v;
    m.body = v.body;
    m.contact = v.motion.groundContact;
    if (v.body >= 0) {
        m.inAir = InAir(v);
        const double r = std::sqrt(Dot(v.motion.r_VB_G, v.motion.r_VB_G));
        m.radialSpeed = r > 0 ? Dot(v.motion.r_VB_G, v.motion.v_VB_G) / r : 0;
    }
    return m;
}

std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Send(World& w, const VesselRec& v, double time, const char* kind, const std::string& text,
          std::vector<std::pair<std::string, double>> figures = {}) {
    if (!w.sink) return;
    Event e;
    e.simTime = time;
    e.frame = w.frame;
    e.kind = kind;
    e.vessel = v.name;
    e.text = text;
    e.figures = std::move(figures);
    w.sink(e);
}

const char* BodyName(int body) { return body < 0 ? "the flat world" : BodyAt(body).name; }

}  // namespace

const std::vector<FlightMark>& TakeFlightMarks(const World& world) {
    // One buffer, reused frame after frame: a steady frame allocates nothing.
    // Frames never nest, and each thread runs its own world.
    static thread_local std::vector<FlightMark> marks;
    marks.clear();
    // Room for every vessel, listened to or not: a listener set on a
    // steady world allocates nothing either.
    if (marks.capacity() < world.live.size()) marks.reserve(world.live.size());
    // Nobody listens: no event is told, so none is looked for.
    if (!world.sink) return marks;
    for (const auto& v : world.live) {
        if (!v->deleted) marks.push_back(MarkOf(*v));
    }
    return marks;
}

void EmitFlightEvents(World& w, const std::vector<FlightMark>& before, double dt) {
    const double end = w.simTime;
    const double start = end - dt;
    // The marks are in the order of the vessel list, which keeps its order
    // (vessels are only appended and removed): one walk finds each again.
    size_t next = 0;
    for (const FlightMark& was : before) {
        size_t at = next;
        while (at < w.live.size() && w.live[at].get() != was.vessel) ++at;
        if (at == w.live.size() || w.live[at]->deleted) continue;
        next = at + 1;
        const VesselRec* found = w.live[at].get();
        const VesselRec& v = *found;
        const FlightMark now = MarkOf(v);
        if (was.contact && !now.contact) Send(w, v, end, "liftoff", std::string("from ") + BodyName(now.body));
        // Touchdowns, entries into the air and changes of reference body
        // the motion tells itself, at their times inside the step.
        if (was.body != now.body) continue;  // radial speeds about two bodies do not compare
        // Apsides of the coasting orbit: under thrust (a hover held, a burn)
        // the radial speed crosses zero as the pilot or autopilot steers.
        bool coasting = true;
        for (const ThrusterRec& t : v.thrusters) coasting = coasting && !(t.level > 0);
        if (coasting && now.body >= 0 && !was.contact && !now.contact &&
            (was.radialSpeed > 0) != (now.radialSpeed > 0)) {
            // Where the radial speed passed zero, linearly within the step.
            const double share = was.radialSpeed / (was.radialSpeed - now.radialSpeed);
            const double t = start + dt * std::fmin(1.0, std::fmax(0.0, share));
            const bool apoapsis = was.radialSpeed > 0;
            FlightData f;
            VesselFlightData(v, f);
            Send(w, v, t, apoapsis ? "apoapsis" : "periapsis",
                 std::string(apoapsis ? "apoapsis" : "periapsis") + " passed at " +
                     Number("%.0f m", f.altitude) + " above " + BodyName(now.body),
                 {{"altitude_m", f.altitude}});
        }
        if (was.inAir && !now.inAir) Send(w, v, end, "air-exit", std::string("out of the air of ") + BodyName(now.body));
    }
}

}  // namespace sim

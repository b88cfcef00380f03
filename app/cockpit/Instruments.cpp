// The cockpit's instruments.
#include "cockpit/Instruments.h"

#include <cmath>

#include "korvan/BodyFacts.h"
#include "run/Summary.h"
#include "TextFormat.h"

namespace app {

namespace {

constexpr double kDegreesPerRadian = 180.0 / M_PI;
// Below this an eccentricity is a circle: its apsides come anywhere.
constexpr double kCircular = 1e-6;

double Dot(const sim::Vec3& a, const sim::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
sim::Vec3 Cross(const sim::Vec3& a, const sim::Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const sim::Vec3& a) { return std::sqrt(Dot(a, a)); }

// "1 h 02 min", "12 min 05 s", "42 s".
std::string Duration(double seconds) {
    const long s = std::lround(seconds);
    if (s >= 3600) return FormatText("%ld h %02ld min", s / 3600, (s % 3600) / 60);
    if (s >= 60) return FormatText("%ld min %02ld s", s / 60, s % 60);
    return FormatText("%ld s", s);
}

std::string Distance(double metres) {
    return metres >= 10e3 ? FormatText("%.0f km", metres / 1e3) : FormatText("%.1f m", metres);
}

// The body a pilot aims for from a reference body: the Moon from the Earth,
// the Earth from the Moon; none for others.
const char* TargetBody(const std::string& reference) {
    if (reference == "Earth") return "Moon";
    if (reference == "Moon") return "Earth";
    return nullptr;
}

// How far ahead the next change of reference body is looked for, s, in at
// most this many steps, each a share of the time to cross the distance to
// the centre (s, within bounds).
constexpr double kSphereHorizon = 15 * 86400.0;
constexpr int kSphereSteps = 40000;
constexpr double kStepShare = 0.05;
constexpr double kMinStep = 1, kMaxStep = 600;

struct Coast {
    sim::Vec3 r, v;
};

// One step of a coast about a centre of parameter `gm` (velocity Verlet).
void CoastStep(Coast& c, double gm, double dt) {
    auto acc = [gm](const sim::Vec3& r) {
        const double n = Norm(r);
        const double k = -gm / (n * n * n);
        return sim::Vec3{k * r.x, k * r.y, k * r.z};
    };
    const sim::Vec3 a0 = acc(c.r);
    c.v = {c.v.x + 0.5 * dt * a0.x, c.v.y + 0.5 * dt * a0.y, c.v.z + 0.5 * dt * a0.z};
    c.r = {c.r.x + dt * c.v.x, c.r.y + dt * c.v.y, c.r.z + dt * c.v.z};
    const sim::Vec3 a1 = acc(c.r);
    c.v = {c.v.x + 0.5 * dt * a1.x, c.v.y + 0.5 * dt * a1.y, c.v.z + 0.5 * dt * a1.z};
}

// The next change of reference body between the Earth and the Moon on a
// coast: about the Earth, when the vessel enters the Moon's sphere of
// influence (both coasting about the Earth), with the periapsis it would then
// have about the Moon; about the Moon, when it leaves that sphere.
// `otherFromReference`: the other body seen from the reference body. False
// when none comes within kSphereHorizon. A coast without the third body's
// pull: a pilot's estimate, not the host's motion.
bool NextSphereChange(const std::string& reference, const Coast& vessel, const Coast& otherFromReference,
                      double& after, double& periapsisThere) {
    const int earth = sim::FindBody("Earth"), moon = sim::FindBody("Moon");
    if (earth < 0 || moon < 0) return false;
    const double gmEarth = sim::BodyGM(earth), gmMoon = sim::BodyGM(moon);
    const double massShare = std::pow(sim::BodyAt(moon).mass / sim::BodyAt(earth).mass, 0.4);
    const bool aboutEarth = reference == "Earth";
    Coast c = vessel, m = otherFromReference;
    double t = 0;
    for (int i = 0; i < kSphereSteps && t < kSphereHorizon; ++i) {
        const double sphere = Norm(m.r) * massShare;
        const sim::Vec3 fromMoon = aboutEarth ? sim::Vec3{c.r.x - m.r.x, c.r.y - m.r.y, c.r.z - m.r.z} : c.r;
        const double d = Norm(fromMoon);
        if (aboutEarth ? d < sphere : d > sphere) {
            after = t;
            periapsisThere = -1;
            if (aboutEarth) {
                const sim::Vec3 v = {c.v.x - m.v.x, c.v.y - m.v.y, c.v.z - m.v.z};
                const double a = 1 / (2 / d - Dot(v, v) / gmMoon);
                const sim::Vec3 h = Cross(fromMoon, v);
                const double e = std::sqrt(std::max(0.0, 1 - Dot(h, h) / (gmMoon * a)));
                periapsisThere = a * (1 - e) - sim::BodyAt(moon).radius;
            }
            return true;
        }
        const double dt = std::max(kMinStep, std::min(kMaxStep, kStepShare * Norm(c.r) / std::max(1.0, Norm(c.v))));
        CoastStep(c, aboutEarth ? gmEarth : gmMoon, dt);
        // The Moon and the Earth about each other: the same coast seen from
        // either end.
        CoastStep(m, gmEarth, dt);
        t += dt;
    }
    return false;
}

}  // namespace

void ApsisTimes(const sim::Vec3& r, const sim::Vec3& v, double gm, double& toApoapsis, double& toPeriapsis) {
    toApoapsis = toPeriapsis = -1;
    const double rn = Norm(r), v2 = Dot(v, v), rv = Dot(r, v);
    if (!(rn > 0) || !(gm > 0)) return;
    const double a = 1 / (2 / rn - v2 / gm);
    // Eccentricity from the vis-viva and the radial speed.
    const sim::Vec3 h = Cross(r, v);
    const double e = std::sqrt(std::max(0.0, 1 - Dot(h, h) / (gm * a)));
    if (e < kCircular) return;
    if (a > 0) {
        const double n = std::sqrt(gm / (a * a * a));
        const double E = std::atan2(rv / std::sqrt(gm * a), 1 - rn / a);  // e·sin E, e·cos E
        const double M = E - e * std::sin(E);
        const double period = 2 * M_PI / n;
        toPeriapsis = std::fmod(2 * M_PI - M, 2 * M_PI) / n;
        toApoapsis = std::fmod(3 * M_PI - M, 2 * M_PI) / n;
        if (toPeriapsis >= period) toPeriapsis -= period;
    } else if (rv < 0) {
        const double n = std::sqrt(gm / -(a * a * a));
        const double F = std::asinh(rv / (e * std::sqrt(-gm * a)));
        toPeriapsis = -(e * std::sinh(F) - F) / n;
    }
}

double PhaseAngle(const sim::Vec3& r, const sim::Vec3& v, const sim::Vec3& target) {
    const sim::Vec3 h = Cross(r, v);
    const double hn = Norm(h);
    if (!(hn > 0)) return 0;
    const sim::Vec3 across = Cross(r, target);
    double angle = std::atan2(Dot(across, h) / hn, Dot(r, target));
    if (angle < 0) angle += 2 * M_PI;
    return angle;
}

std::vector<std::vector<std::string>> InstrumentLines(sim::Simulation& sim, const sim::VesselInfo& info,
                                                      const sim::FlightData& f, const HoverState& hover,
                                                      const char* degree) {
    std::vector<std::vector<std::string>> out;
    const int body = f.bodyIndex;
    if (body >= 0 && f.hasOrbit) {
        double toApo = -1, toPeri = -1;
        ApsisTimes(info.pos, info.vel, sim::BodyGM(body), toApo, toPeri);
        std::vector<std::string> words;
        if (toApo >= 0) words.push_back("apoapsis in " + Duration(toApo));
        if (toPeri >= 0) words.push_back("periapsis in " + Duration(toPeri));
        if (toApo < 0 && toPeri < 0) words.push_back(f.eccentricity < kCircular ? "apsides: the orbit is a circle"
                                                                                : "periapsis passed, leaving");
        words.front() = "Next: " + words.front();
        out.push_back(words);
    }
    if (const char* target = body >= 0 ? TargetBody(f.body) : nullptr) {
        sim::Vec3 pos, vel;
        if (sim.BodyFromReference(info.name, target, pos, vel)) {
            const sim::Vec3 offset = {pos.x - info.pos.x, pos.y - info.pos.y, pos.z - info.pos.z};
            const sim::Vec3 relVel = {vel.x - info.vel.x, vel.y - info.vel.y, vel.z - info.vel.z};
            const double distance = Norm(offset);
            const double closing = distance > 0 ? -Dot(offset, relVel) / distance : 0;
            double after = 0, periapsis = -1;
            const Coast here{info.pos, info.vel};
            if (NextSphereChange(f.body, here, Coast{pos, vel}, after, periapsis)) {
                std::vector<std::string> words = {
                    std::string(f.body == std::string("Earth") ? "Into the Moon's sphere in " : "Out of the Moon's sphere in ") +
                    Duration(after)};
                if (periapsis > -1) words.push_back("periapsis about the Moon there " + Distance(periapsis));
                out.push_back(words);
            }
            out.push_back({std::string("Target ") + target + ": distance " + Distance(distance),
                           FormatText("relative speed %.2f m/s (closing %.2f)", Norm(relVel), closing),
                           FormatText("phase angle %.1f%s", PhaseAngle(info.pos, info.vel, pos) * kDegreesPerRadian,
                                      degree)});
        }
    }
    if (!info.plain && body >= 0) {
        const double r = Norm(info.pos);
        const double weight = (info.emptyMass + info.propellantMass) * sim::BodyGM(body) / (r * r);
        double thrust = 0;
        for (size_t i = 0; i < info.thrusterLevel.size() && i < info.thrusterMax.size(); ++i) {
            thrust += info.thrusterLevel[i] * info.thrusterMax[i];
        }
        std::vector<std::string> words = {FormatText("Thrust/weight %.2f", weight > 0 ? thrust / weight : 0)};
        if (hover.hold != HoverHold::None) {
            words.push_back(FormatText("hover level that holds height %.1f%%", 100 * hover.integral));
        }
        out.push_back(words);
    }
    if (f.density > 0) {
        // The angle of attack in the vertical plane: the nose's pitch above
        // the path through the air.
        const double path =
            std::atan2(f.airspeed.y, std::sqrt(f.airspeed.x * f.airspeed.x + f.airspeed.z * f.airspeed.z));
        const double attack = f.airspeedMagnitude > 0 ? f.pitch - path : 0;
        out.push_back({FormatText("Air: airspeed %.2f m/s", f.airspeedMagnitude), FormatText("Mach %.2f", f.mach),
                       FormatText("dynamic pressure %.0f Pa", f.dynamicPressure),
                       FormatText("angle of attack %.1f%s", attack * kDegreesPerRadian, degree)});
    }
    return out;
}

}  // namespace app

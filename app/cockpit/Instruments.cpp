// The cockpit's instruments.
#include "cockpit/Instruments.h"

#include "cockpit/Cockpit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korvan/BodyFacts.h"
#include "run/Summary.h"
#include "TextFormat.h"

namespace app {

namespace {

// Turns the focus vessel's state into lines of text, each a list of words. Two-body formulas give
// apsis times and phase angles straight from position and velocity. The coast forecast is costly,
// so UpdateForecast first asks ChangeOfBodyPossible, a cheap test on the orbit's size, whether a
// run is worthwhile, and keeps the result in a ForecastReading. InstrumentLines then reads that
// stored result along with fresh vessel data, and counts its times down by the simulation time
// passed since. Quantities are SI and angles radians until they are formatted.
constexpr double kDegreesPerRadian = 180.0 / M_PI;
// Below this an eccentricity is a circle: its apsides come anywhere.
constexpr double kCircular = 1e-6;

double Dot(const sim::Vec3& a, const sim::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
sim::Vec3 Cross(const sim::Vec3& a, const sim::Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const sim::Vec3& a) { return std::sqrt(Dot(a, a)); }

// "12 d 03 h", "1 h 02 min", "12 min 05 s", "42 s": days from 100 hours.
std::string Duration(double seconds) {
    // Rounding to whole seconds comes before the unit is chosen, so 59.6 s gives "1 min 00 s" and
    // not "60 s". The smaller unit is then cut off, not rounded: 3659 s reads "1 h 00 min".
    // Exactly 100 hours, 360000 s, is the first value in days: "4 d 04 h".
    const long s = std::lround(seconds);
    if (s >= 100 * 3600) return FormatText("%ld d %02ld h", s / 86400, (s % 86400) / 3600);
    if (s >= 3600) return FormatText("%ld h %02ld min", s / 3600, (s % 3600) / 60);
    if (s >= 60) return FormatText("%ld min %02ld s", s / 60, s % 60);
    return FormatText("%ld s", s);
}

std::string Distance(double metres) {
    // Whole kilometres from 10 km up, tenths of a metre below, where an approach needs them: 12345
    // m reads "12 km", 950 m reads "950.0 m".
    return metres >= 10e3 ? FormatText("%.0f km", metres / 1e3) : FormatText("%.1f m", metres);
}

// The body a pilot aims for from a reference body: the Moon from the Earth,
// the Earth from the Moon; none for others.
const char* DefaultTargetBody(const std::string& reference) {
    if (reference == "Earth") return "Moon";
    if (reference == "Moon") return "Earth";
    return nullptr;
}

// How far the forecast looks ahead: this many periods of a closed orbit, at
// most kLongestHorizon (an open orbit: that).
constexpr double kHorizonPeriods = 2;
constexpr double kLongestHorizon = 400 * 86400.0;  // s
// The margins of the forecast's filter: an orbit reaching this share of
// its body's sphere of influence may leave it, one passing a moon's orbit
// within this many of the moon's sphere radii may enter it.
constexpr double kSphereShare = 0.8;
constexpr double kMoonSpheres = 1.5;

// Body places come as plain arrays and not as sim::Vec3, so Norm does not fit them.
double Distance3(const double a[3], const double b[3]) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

// Laplace's sphere of influence of `body` about `parent` at the distance.
double SphereRadius(int body, int parent, double distance) {
    // The exponent is 2/5. For the Moon about the Earth the mass ratio is near 0.0123, whose power
    // 0.4 is about 0.172; at 384400 km that gives a radius of some 66000 km.
    return distance * std::pow(sim::BodyAt(body).mass / sim::BodyAt(parent).mass, 0.4);
}

// "Moon's", "Earth's".
std::string Possessive(const std::string& body) { return body + "'s"; }

}  // namespace

void ApsisTimes(const sim::Vec3& r, const sim::Vec3& v, double gm, double& toApoapsis, double& toPeriapsis) {
    // Both results start as "none ahead", so each early return and each branch that sets only one
    // of them leaves a valid answer.
    toApoapsis = toPeriapsis = -1;
    const double rn = Norm(r), v2 = Dot(v, v), rv = Dot(r, v);
    if (!(rn > 0) || !(gm > 0)) return;
    // Semi-major axis from the vis-viva equation: positive for a closed orbit, negative for a
    // hyperbola. Its sign picks the branch below.
    const double a = 1 / (2 / rn - v2 / gm);
    // Eccentricity from the vis-viva and the radial speed.
    const sim::Vec3 h = Cross(r, v);
    // From h² = gm·a·(1 - e²). Rounding can push the difference slightly below zero for a
    // near-circle, and the square root would then be NaN, hence the clamp.
    const double e = std::sqrt(std::max(0.0, 1 - Dot(h, h) / (gm * a)));
    if (e < kCircular) return;
    if (a > 0) {
        const double n = std::sqrt(gm / (a * a * a));
        // The common factor e cancels in atan2, which also finds the right half of the orbit: E is
        // negative while the vessel falls towards periapsis (rv < 0) and positive while it climbs.
        const double E = std::atan2(rv / std::sqrt(gm * a), 1 - rn / a);  // e·sin E, e·cos E
        const double M = E - e * std::sin(E);
        const double period = 2 * M_PI / n;
        // M is 0 at periapsis and π at apoapsis, and may be negative. Adding whole turns before
        // fmod keeps both waits from going negative. With M = -π/2, periapsis is π/2 ahead, a
        // quarter period, and apoapsis 3π/2 ahead, three quarters.
        toPeriapsis = std::fmod(2 * M_PI - M, 2 * M_PI) / n;
        toApoapsis = std::fmod(3 * M_PI - M, 2 * M_PI) / n;
        // Keeps the wait below one full period should the division round up to it.
        if (toPeriapsis >= period) toPeriapsis -= period;
    } else if (rv < 0) {
        // The hyperbolic form of the same steps. a is negative here, so its sign is turned under
        // both roots. F is negative on the way in, which makes the time to periapsis positive; a
        // vessel moving away does not enter this branch.
        const double n = std::sqrt(gm / -(a * a * a));
        const double F = std::asinh(rv / (e * std::sqrt(-gm * a)));
        toPeriapsis = -(e * std::sinh(F) - F) / n;
    }
}

double PhaseAngle(const sim::Vec3& r, const sim::Vec3& v, const sim::Vec3& target) {
    const sim::Vec3 h = Cross(r, v);
    const double hn = Norm(h);
    // Motion straight along the radius, or none, defines no orbital plane and so no direction to
    // measure in.
    if (!(hn > 0)) return 0;
    const sim::Vec3 across = Cross(r, target);
    // Only the part of the target's position that lies in the orbital plane counts, so a target in
    // an inclined orbit is measured by its projection. A target a quarter turn behind gives -π/2,
    // which becomes 3π/2, or 270 degrees.
    double angle = std::atan2(Dot(across, h) / hn, Dot(r, target));
    if (angle < 0) angle += 2 * M_PI;
    return angle;
}

std::vector<Target> TargetChoices(sim::Simulation& sim, const std::string& focus) {
    std::vector<Target> out;
    for (const NearbyVessel& n : NearbyVessels(sim, focus)) out.push_back(Target{n.name, false});
    sim::VesselInfo info;
    const int reference = sim.Info(focus, info) ? sim::FindBody(info.body) : -1;
    // Without a known reference body there is nothing to choose bodies around, and the list holds
    // vessels alone.
    if (reference < 0) return out;
    sim::BodyPlaces places;
    places.At(sim.Mjd());
    const int parent = places.Place(reference).parent;
    std::vector<std::pair<double, std::string>> bodies;
    for (int b = 0; b < sim::BodyCount(); ++b) {
        const int up = places.Place(b).parent;
        // The reference body itself is left out, though it shares its own parent. The test parent
        // >= 0 matters for a reference body that orbits nothing: without it, other bodies without
        // a parent would count as its siblings.
        const bool around = b != reference && (up == reference || b == parent || (parent >= 0 && up == parent));
        sim::Vec3 pos, vel;
        if (!around || !sim.BodyFromReference(focus, sim::BodyAt(b).name, pos, vel)) continue;
        // Both positions are relative to the reference body, so their difference is the distance
        // from the vessel, and that sets the order. Equal distances fall back to the name.
        bodies.emplace_back(Norm({pos.x - info.pos.x, pos.y - info.pos.y, pos.z - info.pos.z}), sim::BodyAt(b).name);
    }
    std::sort(bodies.begin(), bodies.end());
    for (const auto& [distance, name] : bodies) out.push_back(Target{name, true});
    return out;
}

bool ChangeOfBodyPossible(const sim::FlightData& f, double mjd, double& horizon) {
    const int body = f.bodyIndex;
    if (body < 0 || !f.hasOrbit) return false;
    const double inf = std::numeric_limits<double>::infinity();
    const double rp = f.periapsisAltitude + f.bodyRadius;
    // A non-finite apoapsis becomes plain infinity, so the comparisons below see an open orbit as
    // reaching any distance; with a NaN they would all be false.
    const double ra = std::isfinite(f.apoapsisAltitude) ? f.apoapsisAltitude + f.bodyRadius : inf;
    // A 10-day orbit is looked at for 20 days, a 300-day one for the 400-day limit. The horizon is
    // set even when the answer turns out to be false, but not by the early return above.
    horizon = std::isfinite(f.period) ? std::min(kHorizonPeriods * f.period, kLongestHorizon) : kLongestHorizon;
    sim::BodyPlaces places;
    places.At(mjd);
    const sim::BodyPlace here = places.Place(body);
    // A body without a parent has no sphere to leave, so only its moons are tested.
    if (here.parent >= 0 && ra > kSphereShare * SphereRadius(body, here.parent, Distance3(here.pos, places.Place(here.parent).pos))) {
        return true;
    }
    for (int c = 0; c < sim::BodyCount(); ++c) {
        const sim::BodyPlace moon = places.Place(c);
        if (moon.parent != body) continue;
        const double d = Distance3(moon.pos, here.pos);
        const double reach = kMoonSpheres * SphereRadius(c, body, d);
        // The orbit's range of radii must overlap the band around the moon's distance. For the
        // Moon the reach is about 99000 km, so an Earth orbit qualifies with an apoapsis beyond
        // some 285000 km and a periapsis within some 483000 km. Inclination and timing are
        // ignored: a true result means only that the forecast should look.
        if (rp < d + reach && ra > d - reach) return true;
    }
    return false;
}

void UpdateForecast(sim::Simulation& sim, ForecastReading& reading) {
    // Clearing the reading first means an early return leaves no old forecast behind, with
    // lookedAhead false.
    reading = ForecastReading();
    reading.vessel = sim.Focus();
    reading.simTime = sim.SimTime();
    sim::VesselInfo info;
    sim::FlightData f;
    if (reading.vessel.empty() || !sim.Info(reading.vessel, info) || !sim.Flight(reading.vessel, f)) return;
    reading.body = f.body;
    if (info.groundContact || !ChangeOfBodyPossible(f, sim.Mjd(), reading.horizon)) return;
    reading.lookedAhead = sim.ForecastCoast(reading.vessel, reading.horizon, reading.coast);
    const int from = sim::FindBody(reading.coast.from), to = sim::FindBody(reading.coast.to);
    if (from >= 0 && to >= 0) {
        sim::BodyPlaces places;
        places.At(sim.Mjd());
        // A change to the body's own parent is a way out; any other is an entry into a sphere.
        reading.outward = places.Place(from).parent == to;
    }
}

namespace {

// A target's distance, relative speed and closing speed, from where it is
// and how it moves as seen from the focus vessel.
std::vector<std::string> TargetWords(const std::string& name, const sim::Vec3& offset, const sim::Vec3& relVel) {
    const double distance = Norm(offset);
    return {"Target " + name + ": distance " + Distance(distance),
            FormatText("relative speed %.2f m/s (closing %.2f)", Norm(relVel),
                       distance > 0 ? -Dot(offset, relVel) / distance : 0)};
}

// The forecast's lines: the closest pass of the present body, the next
// change of reference body and the orbit about the next body, counted down
// from when they were worked out.
void AddForecast(std::vector<std::vector<std::string>>& out, double now, const ForecastReading& r,
                 const char* degree) {
    if (!r.lookedAhead) return;
    const sim::CoastForecast& c = r.coast;
    // Forecast times count from the moment it was worked out. An event 600 s ahead then, drawn 30
    // s later, reads "9 min 30 s".
    const double since = now - r.simTime;
    if (c.passAfter >= 0) {
        out.push_back({"Closest pass of " + r.body + ": periapsis " + FormatAltitude(c.pass.periapsisAltitude) + " in " +
                           Duration(c.passAfter - since),
                       FormatText("e %.4f", c.pass.eccentricity),
                       FormatText("i %.1f%s", c.pass.inclination * kDegreesPerRadian, degree)});
    }
    if (c.outcome == sim::CoastForecast::Nothing) {
        out.push_back({"Next body: no change within " + Duration(c.after - since)});
        return;
    }
    if (c.outcome == sim::CoastForecast::Ground) {
        out.push_back({"Next body: none; the coast meets the ground of " + c.from + " in " + Duration(c.after - since)});
        return;
    }
    out.push_back({"Next body: " + c.to + " in " + Duration(c.after - since),
                   r.outward ? "(out of the " + Possessive(c.from) + " sphere)" : "(into its sphere)"});
    const sim::FlightData& t = c.there;
    std::vector<std::string> orbit;
    if (c.meetsGround) {
        orbit.push_back("Orbit of " + c.to + " there: periapsis below the surface, the coast meets the ground");
    } else {
        orbit.push_back("Orbit of " + c.to + " there: periapsis " + FormatAltitude(t.periapsisAltitude) +
                        (c.periapsisAfter >= 0 ? " in " + Duration(c.periapsisAfter - since) : std::string()));
    }
    orbit.push_back(FormatText("e %.4f", t.eccentricity));
    orbit.push_back(FormatText("i %.1f%s", t.inclination * kDegreesPerRadian, degree));
    out.push_back(orbit);
}

}  // namespace

std::vector<std::vector<std::string>> InstrumentLines(sim::Simulation& sim, const sim::VesselInfo& info,
                                                      const sim::FlightData& f, const HoverState& hover,
                                                      const Target& target, const ForecastReading& forecast,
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
        // The third case above fills the list when neither apsis lies ahead, so there is a first
        // word to prefix.
        words.front() = "Next: " + words.front();
        out.push_back(words);
    }
    // A reading made for another vessel or reference body is not shown; its lines return once
    // UpdateForecast has run for the present pair.
    if (forecast.vessel == info.name && forecast.body == f.body) AddForecast(out, sim.SimTime(), forecast, degree);
    // The target picked, else (none, gone, or the focus itself now) the
    // body aimed for from here.
    Target aim = target;
    if (aim.name.empty() || (!aim.body && (aim.name == info.name || !sim.Exists(aim.name)))) {
        const char* fallback = body >= 0 ? DefaultTargetBody(f.body) : nullptr;
        aim = Target{fallback ? fallback : "", true};
    }
    sim::Vec3 pos, vel, offset, relVel;
    if (aim.name.empty()) {
        // Nothing to aim for.
    } else if (aim.body) {
        if (body >= 0 && sim.BodyFromReference(info.name, aim.name, pos, vel)) {
            offset = {pos.x - info.pos.x, pos.y - info.pos.y, pos.z - info.pos.z};
            relVel = {vel.x - info.vel.x, vel.y - info.vel.y, vel.z - info.vel.z};
            std::vector<std::string> words = TargetWords(aim.name, offset, relVel);
            // The phase angle takes the target's position from the reference body, not the offset
            // from the vessel, because it is measured about the centre.
            words.push_back(FormatText("phase angle %.1f%s", PhaseAngle(info.pos, info.vel, pos) * kDegreesPerRadian,
                                       degree));
            out.push_back(words);
        }
    } else if (sim.Offset(aim.name, info.name, offset) && sim.RelativeVelocity(aim.name, info.name, relVel)) {
        // In the focus vessel's own axes: distance and speeds are the same in any.
        out.push_back(TargetWords(aim.name, offset, relVel));
    }
    if (!info.plain && body >= 0) {
        const double r = Norm(info.pos);
        // Weight by the gravity at the vessel's present distance from the centre, not at the
        // surface, so the same thrust gives a higher ratio higher up.
        const double weight = (info.emptyMass + info.propellantMass) * sim::BodyGM(body) / (r * r);
        double thrust = 0;
        for (size_t i = 0; i < info.thrusterLevel.size() && i < info.thrusterMax.size(); ++i) {
            thrust += info.thrusterLevel[i] * info.thrusterMax[i];
        }
        std::vector<std::string> words = {FormatText("Thrust/weight %.2f", weight > 0 ? thrust / weight : 0)};
        if (hover.hold != HoverHold::None) {
            // The hover's integral term is a fraction of full level: 0.42 shows as 42.0%.
            words.push_back(FormatText("hover level that holds height %.1f%%", 100 * hover.integral));
        }
        out.push_back(words);
    }
    if (f.density > 0) {
        // The angle of attack in the vertical plane: the nose's pitch above
        // the path through the air.
        const double path =
            std::atan2(f.airspeed.y, std::sqrt(f.airspeed.x * f.airspeed.x + f.airspeed.z * f.airspeed.z));
        // Example: airspeed 100 m/s level and 10 m/s down puts the path at -5.7 degrees; with the
        // nose at +2 degrees the angle of attack is 7.7. With no airspeed the path has no
        // direction, and 0 is shown instead of the bare pitch.
        const double attack = f.airspeedMagnitude > 0 ? f.pitch - path : 0;
        out.push_back({FormatText("Air: airspeed %.2f m/s", f.airspeedMagnitude), FormatText("Mach %.2f", f.mach),
                       FormatText("dynamic pressure %.0f Pa", f.dynamicPressure),
                       FormatText("angle of attack %.1f%s", attack * kDegreesPerRadian, degree)});
    }
    return out;
}

}  // namespace app

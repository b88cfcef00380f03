/*
 * Measures how far the simulation's low orbit drifts from an independent Runge-Kutta integration
 * that starts from the same state. The reference runs once per table; each frame step then gets a
 * fresh simulation, loaded from scenario text and stepped over the same span. Both results are
 * taken relative to the Earth, and the length of their difference is printed.
 */
#include "Accuracy.h"

#include <cmath>
#include <cstdio>

#include "korvan/Simulation.h"
#include "world/Bodies.h"
#include "world/BodyStates.h"
#include "world/HostMath.h"
#include "world/forces/VesselForces.h"

namespace bench {

namespace {

using sim::operator+;
using sim::operator-;
using sim::operator*;

const double kStartMjd = 51544.5;
const double kDay = 86400;  // s: run to a whole number of the longest frames
const double kLongestFrame = 2000;  // s
const double kOrbitRadius = 6.37101e6 + 400e3;
const double kInclination = 51.6 * 3.14159265358979323846 / 180;
// The reference's step: a thousandth of the orbit's time scale (0.9 s).
const double kReferenceStep = 0.8;

struct State {
    VECTOR3 r, v;
};

// The Earth's point-mass pull and flattening, and every other body's pull
// relative to the Earth at its place of the date.
class Reference {
public:
    // Moves the body table to time `t` (seconds after the start date) before reading any place, so
    // calls may come in any time order.
    VECTOR3 Acceleration(double t, const VECTOR3& r) {
        bodies_.Update(kStartMjd + t / kDay);
        const sim::BodyState& e = bodies_[earth_];
        const sim::BodyForceFigures& f = sim::ForceFiguresOf(earth_);
        const double d = sim::Length(r), z = sim::Dot(r, e.pole);
        const double k = -1.5 * f.j2 * f.gm * f.radius * f.radius / std::pow(d, 5);
        // With a positive `j2` and a unit pole, the flattening term pulls inward over the equator
        // (`z` = 0) and pushes outward twice as hard over a pole (`z` = `d`).
        VECTOR3 a = r * (-f.gm / (d * d * d)) + (r * (1 - 5 * z * z / (d * d)) + e.pole * (2 * z)) * k;
        for (int b = 0; b < sim::BodyCount(); ++b) {
            if (b == earth_) continue;
            const VECTOR3 s = bodies_[b].pos - e.pos, toward = s - r;
            const double ls = sim::Length(s), lt = sim::Length(toward);
            // The frame falls with the Earth, so the pull each body has on the Earth itself is
            // subtracted and only the tidal difference remains.
            a = a + (toward * (1 / (lt * lt * lt)) - s * (1 / (ls * ls * ls))) * sim::ForceFiguresOf(b).gm;
        }
        return a;
    }
    // Classical fourth-order Runge-Kutta to `duration`.
    State After(State s, double duration) {
        for (double t = 0; t < duration;) {
            // The last step is cut short so that the integration ends on `duration` and not past
            // it.
            const double h = std::fmin(kReferenceStep, duration - t);
            const VECTOR3 a1 = Acceleration(t, s.r);
            const VECTOR3 r2 = s.r + s.v * (h / 2), v2 = s.v + a1 * (h / 2);
            const VECTOR3 a2 = Acceleration(t + h / 2, r2);
            const VECTOR3 r3 = s.r + v2 * (h / 2), v3 = s.v + a2 * (h / 2);
            const VECTOR3 a3 = Acceleration(t + h / 2, r3);
            const VECTOR3 r4 = s.r + v3 * h, v4 = s.v + a3 * h;
            const VECTOR3 a4 = Acceleration(t + h, r4);
            s.r = s.r + (s.v + v2 * 2 + v3 * 2 + v4) * (h / 6);
            s.v = s.v + (a1 + a2 * 2 + a3 * 2 + a4) * (h / 6);
            t += h;
        }
        return s;
    }

private:
    sim::BodyTable bodies_;
    int earth_ = sim::FindBody("Earth");
};

}  // namespace

void PrintLeoDayErrors() {
    const double steps[] = {0.02, 1, 10, 100, 1000, kLongestFrame};
    PrintLeoDayErrors(steps, sizeof steps / sizeof steps[0]);
}

bool PrintLeoDayErrors(const double* steps, int count) {
    const double speed = std::sqrt(sim::ForceFiguresOf(sim::FindBody("Earth")).gm / kOrbitRadius);
    // The velocity is at right angles to the radius and has circular speed, tilted by the
    // inclination out of the x-z plane.
    const State start{_V(kOrbitRadius, 0, 0), _V(0, speed * std::sin(kInclination), speed * std::cos(kInclination))};
    // 86,400 / 2,000 = 43.2 rounds up to 44 frames, so the run lasts 88,000 s.
    const double duration = std::ceil(kDay / kLongestFrame) * kLongestFrame;
    Reference ref;
    const VECTOR3 expected = ref.After(start, duration).r;
    for (int i = 0; i < count; ++i) {
        const double dt = steps[i];
        sim::Options o;
        o.dt = dt;
        sim::Simulation s(o);
        char text[400];
        // 17 significant digits carry a double through text unchanged, so both integrations start
        // from identical numbers.
        std::snprintf(text, sizeof text,
                      "BEGIN_ENVIRONMENT\n  Date MJD %.17g\nEND_ENVIRONMENT\nBEGIN_SHIPS\nP:Plain\n  STATUS Orbiting Earth\n"
                      "  RPOS %.17g %.17g %.17g\n  RVEL %.17g %.17g %.17g\nEND\nEND_SHIPS\n",
                      kStartMjd, start.r.x, start.r.y, start.r.z, start.v.x, start.v.y, start.v.z);
        sim::Error err;
        sim::VesselInfo info;
        if (!s.LoadScenarioText(text, "accuracy.scn", err)) {
            std::fprintf(stderr, "korvan-bench: %s\n", err.message.c_str());
            return false;
        }
        // Rounded because the division may land just beside a whole number: a step of 0.02 s gives
        // 4,400,000 frames.
        const long frames = std::lround(duration / dt);
        for (long f = 0; f < frames; ++f) s.Step();
        // The expected place is relative to the Earth, so a position about another body could not
        // be compared.
        if (!s.Info("P", info) || info.body != "Earth") {
            std::fprintf(stderr, "korvan-bench: the accuracy run lost its vessel\n");
            return false;
        }
        const double off = sim::Length(_V(info.pos.x, info.pos.y, info.pos.z) - expected);
        std::printf("leo_day_error_m_%g: %.3g\n", dt, off);
    }
    return true;
}

}  // namespace bench

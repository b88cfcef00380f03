// Where the bodies are and how they are turned at one date: the table that
// every vessel of a frame reads. The world fills it once per frame (the date
// in; positions, velocities and orientations out); nothing else computes a
// body's place.
//
// Frames:
// - global: the simulator's frame, ecliptic and equinox of J2000,
//   left-handed, +y toward ecliptic north; its origin is the Sun's centre.
// - a body's turning frame: left-handed, +y along the body's north pole,
//   +x toward longitude 0 (its prime meridian), +z toward longitude 90° east;
//   it turns with the body. Longitudes are east-positive.
//
// Sources (docs/host-bodies.md gives the accuracies):
// - the Earth: ERFA's eraEpv00 for its place, and its orientation from
//   precession-nutation (IAU 2000B) and the Earth rotation angle, UT1 taken
//   as UTC (TT less 32.184 s and the leap seconds of ERFA's eraDat);
// - the Moon: ERFA's lunar theory eraMoon98, about the Earth;
// - the other planets: ERFA's planetary theory eraPlan94 (the velocity from
//   its places over two minutes: its own is its mean elements');
// - the moons of other planets and Vesta: mean Keplerian orbits about their
//   planet or the Sun (moons.tsv), with node, periapsis and mean anomaly 0 at
//   J2000 in their reference plane;
// - orientations: the published IAU pole and prime meridian at J2000, turning
//   with the body's sidereal period; moons without published elements keep
//   their planet's pole and face their planet at J2000.
#pragma once

#include "OrbiterAPI.h"
#include "world/Bodies.h"

namespace sim {

struct BodyState {
    VECTOR3 pos = {{0, 0, 0}};  // global, from the Sun's centre, m
    VECTOR3 vel = {{0, 0, 0}};  // global axes, m/s
    // The body's turning frame to the global axes: global = rot · turning.
    MATRIX3 rot = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    VECTOR3 pole = {{0, 1, 0}};  // north pole, unit vector in the global axes
    double rate = 0;             // turn about the pole, rad/s (negative: backwards)
    int parent = -1;             // body it orbits, -1 for the Sun
    // Radius of its sphere of influence about its parent at the current
    // distance (Laplace: d · (m / M)^0.4), m; the Sun's holds everything.
    double soi = 0;
};

class BodyTable {
public:
    BodyTable();
    // Fills every body for the date (MJD, TT). Allocates nothing.
    void Update(double mjd);
    double Mjd() const { return mjd_; }
    const BodyState& operator[](int body) const { return states_[body]; }
    // The bodies that orbit `body` (its moons; the Sun's planets): the
    // first one, then each one's next sibling, -1 ending the list.
    int FirstChild(int body) const { return firstChild_[body]; }
    int NextSibling(int body) const { return nextSibling_[body]; }

    // ERFA's theories are evaluated at whole hours (knots, the same for any
    // run) and interpolated between them: places and velocities by cubic
    // Hermite interpolation (below a centimetre for the Moon), the Earth's
    // precession-nutation linearly; the Earth rotation angle at the date.
    struct Knot {
        double mjd;
        VECTOR3 pos[kMaxBodies], vel[kMaxBodies];  // right-handed ecliptic; the Moon's from the Earth
        MATRIX3 c2i;                               // the Earth's celestial-to-intermediate matrix
    };

private:
    BodyState states_[kMaxBodies];
    int firstChild_[kMaxBodies], nextSibling_[kMaxBodies];
    Knot knots_[2];
    double mjd_;
};

// Velocity of the ground (of a point turning with the body) at rel, a place
// relative to the body's centre in the global axes, m/s.
VECTOR3 GroundVelocity(const BodyState& b, const VECTOR3& rel);
// Between a body's turning frame and the global axes (relative to its centre).
VECTOR3 TurningToGlobal(const BodyState& b, const VECTOR3& turning);
VECTOR3 GlobalToTurning(const BodyState& b, const VECTOR3& rel);

// Index of the body whose sphere of influence is the smallest that holds the
// place rel (relative to body `from`'s centre, global axes): from `from`, up
// to its parents while outside, then down into a moon's sphere while inside.
int SphereBody(const BodyTable& t, int from, const VECTOR3& rel);

// Nearer the centre of `body` than the root of this (m²), a place lies in
// none of its moons' spheres of influence: each moon is farther than its
// sphere plus a margin far above the rounding of SphereBody's test. 0 where
// no place is that clear.
double MoonsClear2(const BodyTable& t, int body);

}  // namespace sim

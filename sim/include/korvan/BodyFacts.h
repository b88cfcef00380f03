// The celestial bodies the host knows, as read-only facts: names, masses,
// sizes and turns. Where they stand at a date is the host's own business.
#pragma once

#include <memory>
#include <string>

namespace sim {

// Room for every built-in body (Bodies.cpp holds exactly this many).
const int kMaxBodies = 33;

struct Body {
    const char* name;
    double mass;              // kg
    double radius;            // mean radius, m
    double rotationPeriod;    // sidereal, s (0: not given; negative: turns backwards)
    double obliquity;         // rad; kept (the pole comes from published elements)
};

int BodyCount();
const Body& BodyAt(int index);
// Index of the body of that name (ASCII case ignored), -1 if unknown.
int FindBody(const std::string& name);
double BodyGM(int index);          // m³/s²

// Where a body stands at a date and how it is turned, as the host puts it
// in its global axes (ecliptic and equinox of J2000, left-handed, +y toward
// ecliptic north): for views and files outside the host.
struct BodyPlace {
    double pos[3] = {0, 0, 0};  // from the Sun's centre, m
    double vel[3] = {0, 0, 0};  // m/s
    // The body's turning frame (+y its pole, +x its prime meridian) to the
    // global axes, row-major.
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int parent = -1;            // the body it orbits, -1 for the Sun
};

// Every body at a date, worked out by the host's own body table: the same
// places a simulation at that date gives its vessels.
class BodyPlaces {
public:
    BodyPlaces();
    ~BodyPlaces();
    BodyPlaces(const BodyPlaces&) = delete;
    BodyPlaces& operator=(const BodyPlaces&) = delete;
    // For the date (MJD, TT).
    void At(double mjd);
    // A body by index (0 to BodyCount() - 1), at the date of the last At.
    BodyPlace Place(int body) const;

private:
    struct Table;
    std::unique_ptr<Table> table_;
};

}  // namespace sim

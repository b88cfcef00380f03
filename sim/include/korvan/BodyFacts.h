// The celestial bodies the host knows, as read-only facts: names, masses,
// sizes and turns. Where they stand at a date is the host's own business.
#pragma once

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

}  // namespace sim

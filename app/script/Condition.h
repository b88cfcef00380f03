// Conditions on a vessel's flight, as `until` and `run --until` wait for
// them: comparisons "QUANTITY(VESSEL) OP NUMBER" ("altitude(KV1) < 10"),
// "body(VESSEL) == NAME", flight events "EVENT(VESSEL)" ("touchdown(KV1)",
// true once the vessel has had one since the wait began), joined with `and`
// and `or` (`and` binds first).
#pragma once

#include <string>
#include <vector>

#include "korvan/Simulation.h"

namespace app {

class Output;

enum class Compare { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct ConditionTerm {
    std::string quantity;  // "altitude", "vy", "crew", "body", a trace column, or a flight event's kind
    std::string vessel;
    bool event = false;    // a flight event, not a comparison
    Compare compare = Compare::Less;
    double value = 0;
    std::string name;      // body(): the body's name compared
    long seenBefore = 0;   // events: how many the vessel had had when the wait began
    std::string text;      // as written
};

struct Condition {
    // Any of the groups holds when all of its terms hold.
    std::vector<std::vector<ConditionTerm>> anyOf;
    double timeout = 0;    // s of simulation time
    std::string text;      // as written, without the timeout

    // Whether `elapsed` seconds of simulation time use up the timeout: a
    // margin far below a step keeps a sum of steps that rounds just short
    // of it from waiting one frame more.
    bool TimedOut(double elapsed) const { return elapsed + 1e-9 >= timeout; }
};

// Simulation time `until` waits without a `timeout`, s.
constexpr double kDefaultUntilTimeout = 3600;

// Reads "TERM [and|or TERM]... [timeout S]". False with a message saying
// what is wrong.
bool ParseCondition(const std::string& text, Condition& condition, std::string& error);

// The vessels a condition names, each once.
std::vector<std::string> ConditionVessels(const Condition& condition);

// Starts a wait: the flight events had so far do not count.
void ArmCondition(const Output& output, Condition& condition);

// Whether the condition holds now; `now` tells what its terms read (for a
// timeout's message). False with a message when a term cannot be read.
bool ConditionHolds(sim::Simulation& sim, const Output& output, const Condition& condition, bool& holds,
                    std::string& now, std::string& error);

// The quantity of a vessel now. Quantities: altitude (m above the ground,
// or above the mean radius of a body), vy (vertical speed, m/s, up
// positive), hspeed, speed, airspeed (m/s), dynamic-pressure (Pa), lat, lon,
// pitch, bank, heading, inc (degrees), sma, apoapsis, periapsis (m), ecc,
// period (s), propellant, empty-mass (kg), crew (members aboard), ground (1
// or 0), and every trace column that holds one number ("x", "altitude_m"...).
// False with a message for an unknown vessel or a quantity without a value
// now (e.g. an orbit on the ground).
bool QuantityValue(sim::Simulation& sim, const std::string& quantity, const std::string& vessel, double& value,
                   std::string& error);

// True when a known quantity name.
bool IsQuantity(const std::string& quantity);

}  // namespace app

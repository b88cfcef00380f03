// Conditions on a vessel's flight, as `until` and `run --until` wait for
// them: QUANTITY(VESSEL) OP NUMBER, e.g. "altitude(KV1) < 10".
#pragma once

#include <string>

#include "korvan/Simulation.h"

namespace app {

enum class Compare { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct Condition {
    std::string quantity;  // "altitude", "vy", "crew", or a trace column
    std::string vessel;
    Compare compare = Compare::Less;
    double value = 0;
    double timeout = 0;    // s of simulation time
    std::string text;      // as written, without the timeout
};

// Simulation time `until` waits without a `timeout`, s.
constexpr double kDefaultUntilTimeout = 3600;

// Reads "QUANTITY(VESSEL) OP NUMBER [timeout S]" (OP: < <= > >= == !=).
// False with a message saying what is wrong.
bool ParseCondition(const std::string& text, Condition& condition, std::string& error);

// The quantity of a vessel now. Quantities: altitude (m above the ground,
// or above the mean radius of a body), vy (vertical speed, m/s, up
// positive), hspeed, speed, airspeed (m/s), lat, lon, pitch, bank, heading,
// inc (degrees), sma, apoapsis, periapsis (m), ecc, period (s), propellant,
// empty-mass (kg), crew (members aboard), ground (1 or 0), and every trace
// column that holds one number ("x", "altitude_m"...). False with a message
// for an unknown vessel or a quantity without a value now (e.g. an orbit on
// the ground).
bool QuantityValue(sim::Simulation& sim, const std::string& quantity, const std::string& vessel, double& value,
                   std::string& error);

// True when a known quantity name.
bool IsQuantity(const std::string& quantity);

bool Holds(const Condition& condition, double value);

}  // namespace app

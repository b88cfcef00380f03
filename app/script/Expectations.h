// Checking a script's expectations against the simulation (Expectations.cpp).
#pragma once

#include <string>

#include "script/Commands.h"
#include "script/Script.h"

namespace app {

// Outcome of one expectation.
struct ExpectResult {
    bool held = false;
    std::string expected;  // what the line asked for
    std::string found;     // what was there
};

// Checks an expectation against the simulation now.
ExpectResult CheckExpectation(const Command& command, RunContext& ctx);

}  // namespace app

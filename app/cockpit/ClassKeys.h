// What the cockpit knows of the vessel classes it flies: the keys a class's
// module answers and what they do, and the vertical speed its crew survives
// at touchdown. The module reaches the host only through its callbacks, so
// these facts are kept here, one table per class, for the help, the
// cockpit's screen and `fly --help` alike.
#pragma once

#include <string>
#include <vector>

namespace app {

struct ClassKey {
    const char* key;     // as the cockpit's user types it: "G", "Ctrl+F12", "1 / 2"
    const char* action;  // what it does, short
};

struct ClassFacts {
    const char* className;
    std::vector<ClassKey> keys;
    // Touchdown faster than this (m/s, negative: down) is a crash; 0 when
    // the class has no such limit.
    double crashVerticalSpeed = 0;
};

// The facts of a class, or null for a class the cockpit knows nothing of.
const ClassFacts* FactsOfClass(const std::string& className);

// Every class with keys of its own, for the help.
const std::vector<ClassFacts>& KnownClasses();

}  // namespace app

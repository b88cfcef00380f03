// korvan-sim --version.
#pragma once

#include <string>

#include "korvan/Simulation.h"

namespace app {

// What --version reports: the program's version and the git commit it was
// built from (both fixed by the build), and the module's date and version
// as the module itself reports them.
struct Versions {
    std::string program;
    std::string commit;
    std::string moduleClass;
    sim::ModuleInfo module;
};

// Reads the versions, the module's from the KORVAN3 module in modulesDir
// (empty: the folder a run would use). False with the reason when the
// module cannot be read (program and commit are filled all the same).
bool ReadVersions(const std::string& modulesDir, Versions& versions, std::string& error);

// Prints the versions. Returns the exit status: 0, or 2 (with the reason on
// standard error) when the module cannot be read.
int PrintVersion(const std::string& modulesDir);

}  // namespace app

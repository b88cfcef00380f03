// korvan-sim --version.
#pragma once

#include <string>

namespace app {

// Prints the program's version, the git commit it was built from and the
// date and version of the KORVAN3 module in modulesDir (empty: the folder a
// run would use), read through the module's own entry points. Returns the
// exit status: 0, or 2 (with the reason on standard error) when the module
// cannot be read.
int PrintVersion(const std::string& modulesDir);

}  // namespace app

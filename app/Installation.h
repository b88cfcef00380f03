// Where korvan-sim finds its parts: beside an installed program (relative to
// the program's own file, so a moved prefix works), or in the build tree a
// program was built in.
#pragma once

#include <string>

namespace app {

// The modules folder installed beside the program (<prefix>/lib/korvan3/
// modules for <prefix>/bin/korvan-sim); empty when there is none, as for a
// program in its build tree, which the host's own default serves.
std::string InstalledModulesDir();

// The folder of the example scenarios and scripts: the installed one, else
// the source tree's the program was built from; empty when neither exists.
std::string ExamplesDir();

}  // namespace app

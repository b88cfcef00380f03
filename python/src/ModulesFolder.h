// Where an installed extension finds the vessel modules: beside the
// installed program's, relative to the extension's own file, so that a
// moved prefix keeps working.
#pragma once

#include <string>

namespace korvan_py {

// The installed modules folder (<prefix>/lib/korvan3/modules for the
// extension in <prefix>'s Python folder); for the extension in its build
// tree, the build's modules folder; empty when neither is there.
std::string ModulesFolder();

}  // namespace korvan_py

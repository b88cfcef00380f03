// The versions korvan-sim reports: its own and the commit it was built from
// (both fixed by the build), and the module's, asked of the module itself.
#include "Version.h"

#include <iostream>

#include "ExitStatus.h"
#include "GitCommit.h"
#include "Installation.h"
#include "korvan/Simulation.h"

namespace app {

namespace {

// The class whose module the version names.
const char* const kModuleClass = "KORVAN3";

}  // namespace

int PrintVersion(const std::string& modulesDir) {
    std::cout << "korvan-sim " << KORVAN_VERSION << "\n"
              << "built from git commit " << kGitCommit << std::endl;
    sim::Options options;
    options.modulesDir = modulesDir.empty() ? InstalledModulesDir() : modulesDir;
    sim::Simulation sim(options);
    sim::ModuleInfo info;
    sim::Error err;
    if (!sim.ReadModuleInfo(kModuleClass, info, err)) {
        std::cerr << "korvan-sim: cannot read the version of the " << kModuleClass << " module: " << err.message
                  << '\n';
        return kExitError;
    }
    std::cout << "module " << kModuleClass << " (" << info.path << "): ModuleDate ";
    if (info.hasDate) {
        std::cout << '"' << info.date << '"';
    } else {
        std::cout << "not exported";
    }
    std::cout << ", GetModuleVersion ";
    if (info.hasVersion) {
        std::cout << info.version;
    } else {
        std::cout << "not exported";
    }
    std::cout << std::endl;
    return kExitOk;
}

}  // namespace app

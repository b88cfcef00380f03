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

bool ReadVersions(const std::string& modulesDir, Versions& versions, std::string& error) {
    versions = Versions();
    versions.program = KORVAN_VERSION;
    versions.commit = kGitCommit;
    versions.moduleClass = kModuleClass;
    sim::Options options;
    options.modulesDir = modulesDir.empty() ? InstalledModulesDir() : modulesDir;
    sim::Simulation sim(options);
    sim::Error err;
    if (!sim.ReadModuleInfo(kModuleClass, versions.module, err)) {
        error = std::string("cannot read the version of the ") + kModuleClass + " module: " + err.message;
        return false;
    }
    return true;
}

int PrintVersion(const std::string& modulesDir) {
    Versions versions;
    std::string error;
    const bool read = ReadVersions(modulesDir, versions, error);
    std::cout << "korvan-sim " << versions.program << "\n"
              << "built from git commit " << versions.commit << std::endl;
    if (!read) {
        std::cerr << "korvan-sim: " << error << '\n';
        return kExitError;
    }
    const sim::ModuleInfo& info = versions.module;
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

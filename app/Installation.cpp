// The installed layout, relative to the program's own folder; the relative
// paths come from the install rules of the build.
#include "Installation.h"

#include <filesystem>
#include <system_error>

#include "Executable.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// A folder that exists, relative to the program's folder; empty otherwise.
std::string BesideProgram(const char* relative) {
    const std::string exe = platform::ExecutablePath();
    if (exe.empty()) return std::string();
    std::error_code ec;
    const fs::path dir = (fs::path(exe).parent_path() / relative).lexically_normal();
    if (!fs::is_directory(dir, ec)) return std::string();
    return dir.string();
}

}  // namespace

std::string InstalledModulesDir() {
    return BesideProgram(KORVAN_INSTALL_MODULES_FROM_BIN);
}

std::string ExamplesDir() {
    const std::string installed = BesideProgram(KORVAN_INSTALL_EXAMPLES_FROM_BIN);
    if (!installed.empty()) return installed;
    std::error_code ec;
    return fs::is_directory(KORVAN_SOURCE_EXAMPLES_DIR, ec) ? std::string(KORVAN_SOURCE_EXAMPLES_DIR) : std::string();
}

}  // namespace app

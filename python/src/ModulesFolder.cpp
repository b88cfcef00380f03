// The extension is built for POSIX systems only (the Windows build leaves
// it out), so its own file is found with dladdr.
#include "ModulesFolder.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace korvan_py {

namespace {

std::string Installed() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModulesFolder), &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::canonical(info.dli_fname, ec);
    if (ec) return std::string();
    const fs::path dir = (self.parent_path() / KORVAN_PY_MODULES_FROM_PACKAGE).lexically_normal();
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

}  // namespace

std::string ModulesFolder() {
    const std::string installed = Installed();
    if (!installed.empty()) return installed;
    // Named, not left to the runner's default, which looks beside the
    // program: the Python interpreter's folder, where an installed package
    // of ours may sit.
    std::error_code ec;
    return std::filesystem::is_directory(KORVAN_PY_BUILD_MODULES_DIR, ec) ? std::string(KORVAN_PY_BUILD_MODULES_DIR)
                                                                            : std::string();
}

}  // namespace korvan_py

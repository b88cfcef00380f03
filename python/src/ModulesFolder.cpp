// The extension is built for POSIX systems only (the Windows build leaves
// it out), so its own file is found with dladdr.
#include "ModulesFolder.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace korvan_py {

std::string InstalledModulesFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&InstalledModulesFolder), &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::canonical(info.dli_fname, ec);
    if (ec) return std::string();
    const fs::path dir = (self.parent_path() / KORVAN_PY_MODULES_FROM_PACKAGE).lexically_normal();
    return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

}  // namespace korvan_py

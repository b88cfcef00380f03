// The executable's path on Windows: GetModuleFileNameW of the program itself,
// handed on in the ANSI code page that the program's other paths use.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "Executable.h"

namespace platform {

namespace {

// First buffer size and the largest path taken, wide characters (long paths
// reach 32767).
constexpr DWORD kFirstPathBuffer = MAX_PATH;
constexpr DWORD kLargestPath = 1 << 16;

}  // namespace

std::string ExecutablePath() {
    std::vector<wchar_t> wide;
    // A result that fills the buffer has been cut: the buffer grows until it fits.
    for (DWORD size = kFirstPathBuffer; size <= kLargestPath; size *= 2) {
        wide.assign(size, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, wide.data(), size);
        if (n == 0) return std::string();
        if (n < size) {
            wide.resize(n);
            break;
        }
        wide.clear();
    }
    if (wide.empty()) return std::string();
    // A path with characters the code page lacks would name another file.
    BOOL lossy = FALSE;
    const int count = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, &lossy);
    if (count <= 0 || lossy) return std::string();
    std::string path(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &path[0], count,
                        nullptr, &lossy);
    return lossy ? std::string() : path;
}

}  // namespace platform

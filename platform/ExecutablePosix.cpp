// The executable's path on POSIX systems: the link /proc/self/exe (Linux and
// systems with a Linux-style /proc); elsewhere it is unknown.
#include "Executable.h"

#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// First buffer size and the largest path taken, bytes.
constexpr size_t kFirstPathBuffer = 256;
constexpr size_t kLargestPath = 1 << 16;

}  // namespace

std::string ExecutablePath() {
    // readlink does not say how long the target is: a result that fills the
    // buffer may have been cut, so the buffer grows until it does not.
    for (size_t size = kFirstPathBuffer; size <= kLargestPath; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    }
    return std::string();
}

}  // namespace platform

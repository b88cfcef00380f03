
/*
 * Reads a whole file in binary mode, telling apart a folder, a failed open and a failed read; text
 * is changed only on success.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ReadFile.h"

namespace platform {

bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason) {
    // A folder opens like a file on POSIX and reads as nothing.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        reason = "it is a folder";
        return false;
    }
    // Cleared so that an error left by some earlier call is not given as the reason here.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = errno != 0 ? std::strerror(errno) : "it cannot be opened";
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        reason = errno != 0 ? std::strerror(errno) : "reading it failed";
        return false;
    }
    text = buf.str();
    return true;
}

}  // namespace platform

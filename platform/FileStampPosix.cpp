/*
 * Builds a text stamp from a regular file's stat fields, following links, so that callers can
 * compare two stamps as plain strings.
 */
#include "FileStamp.h"

#include <sys/stat.h>

#include <cstdio>

namespace platform {

bool FileStamp(const std::string& path, std::string& stamp) {
    struct stat s {};
    if (stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
    char buf[160];
    // Nanoseconds are padded to nine digits: 5 ns reads .000000005, not .5.
    std::snprintf(buf, sizeof buf, "%llu:%llu:%lld:%lld.%09ld:%lld.%09ld", static_cast<unsigned long long>(s.st_dev),
                  static_cast<unsigned long long>(s.st_ino), static_cast<long long>(s.st_size),
                  static_cast<long long>(s.st_mtim.tv_sec), static_cast<long>(s.st_mtim.tv_nsec),
                  static_cast<long long>(s.st_ctim.tv_sec), static_cast<long>(s.st_ctim.tv_nsec));
    stamp = buf;
    return true;
}

}  // namespace platform

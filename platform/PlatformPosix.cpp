// POSIX side of the platform layer: module paths with backslashes and any
// letter case are mapped onto a case-sensitive file system, and folders are
// listed with opendir/readdir.
#include "Platform.h"
#include "PlatformText.h"
#include "WorkingFolder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Weak: a part linked without the host library (a test of this layer
// alone) has no hook to call.
extern "C" void korvan_platform_need_working_folder() __attribute__((weak));

namespace platform {
namespace {

// Longest local path the helpers build (the system's own limit).
const size_t kPathCapacity = PATH_MAX;

bool Exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

// out[0..partEnd) holds a path whose last part starts at partStart. When that
// part does not exist with its own spelling, looks for an entry of the
// folder out[0..partStart) that differs only in letter case and writes its
// spelling over the part. Among several such entries the smallest in byte
// order wins, so the choice does not depend on the listing order. Returns
// false when the part does not exist in any spelling.
bool ResolvePart(char* out, size_t partStart, size_t partEnd) {
    const char saved = out[partEnd];
    out[partEnd] = '\0';
    if (Exists(out)) {
        out[partEnd] = saved;
        return true;
    }
    const size_t partLen = partEnd - partStart;
    char folder[kPathCapacity];
    if (partStart == 0) {
        snprintf(folder, sizeof folder, ".");
    } else {
        // partStart - 1 is the separator; "/" alone stays "/".
        const size_t folderLen = partStart > 1 ? partStart - 1 : 1;
        memcpy(folder, out, folderLen);
        folder[folderLen] = '\0';
    }
    bool found = false;
    char best[NAME_MAX + 1] = "";
    if (DIR* dir = opendir(folder)) {
        while (struct dirent* entry = readdir(dir)) {
            if (strlen(entry->d_name) != partLen) continue;
            if (!EqualsIgnoringAsciiCase(entry->d_name, out + partStart, partLen)) continue;
            if (!found || strcmp(entry->d_name, best) < 0) {
                memcpy(best, entry->d_name, partLen + 1);
                found = true;
            }
        }
        closedir(dir);
    }
    if (found) memcpy(out + partStart, best, partLen);
    out[partEnd] = saved;
    return found;
}

}  // namespace

bool MapPath(const char* path, char* out, size_t outSize) {
    if (out != nullptr && outSize > 0) out[0] = '\0';
    if (path == nullptr || out == nullptr) return false;
    const size_t len = strlen(path);
    if (len + 1 > outSize || len + 1 > kPathCapacity) return false;
    for (size_t i = 0; i <= len; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    if (out[0] != '/' && korvan_platform_need_working_folder != nullptr) korvan_platform_need_working_folder();

    // Walk the parts; once one is missing, the rest cannot exist either and
    // keep the spelling they were given.
    size_t start = 0;
    while (start < len) {
        size_t end = start;
        while (end < len && out[end] != '/') ++end;
        const size_t partLen = end - start;
        const bool special = partLen == 0 || (partLen == 1 && out[start] == '.') ||
                             (partLen == 2 && out[start] == '.' && out[start + 1] == '.');
        if (!special && !ResolvePart(out, start, end)) break;
        start = end + 1;
    }
    return true;
}

FILE* OpenFile(const char* path, const char* mode) {
    char local[kPathCapacity];
    if (!MapPath(path, local, sizeof local)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    // The module's files are plain files. A pipe or device in their place
    // would block the open (and the host with it) until some other program
    // writes or reads; a folder opens but reads as nothing.
    struct stat info;
    if (stat(local, &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return fopen(local, mode);
}

bool RemoveFile(const char* path) {
    char local[kPathCapacity];
    if (!MapPath(path, local, sizeof local)) return false;
    return remove(local) == 0;
}

FileList::FileList() : handle_(nullptr), suffix_() {}

FileList::~FileList() { Close(); }

bool FileList::Open(const char* folder, const char* suffix) {
    Close();
    if (suffix == nullptr || strlen(suffix) >= sizeof suffix_) return false;
    char local[kPathCapacity];
    if (!MapPath(folder, local, sizeof local)) return false;
    DIR* dir = opendir(local);
    if (dir == nullptr) return false;
    snprintf(suffix_, sizeof suffix_, "%s", suffix);
    handle_ = dir;
    return true;
}

bool FileList::Next(char* name, size_t nameSize) {
    if (handle_ == nullptr || name == nullptr || nameSize == 0) return false;
    DIR* dir = static_cast<DIR*>(handle_);
    while (struct dirent* entry = readdir(dir)) {
        if (!EndsWithIgnoringAsciiCase(entry->d_name, suffix_)) continue;
        // Regular files only (a link to one counts); folders and devices do not.
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        snprintf(name, nameSize, "%s", entry->d_name);
        return true;
    }
    return false;
}

void FileList::Close() {
    if (handle_ != nullptr) closedir(static_cast<DIR*>(handle_));
    handle_ = nullptr;
    suffix_[0] = '\0';
}

}  // namespace platform

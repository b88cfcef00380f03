// Windows side of the platform layer: module paths are already native
// (backslashes, letter case ignored by the file system), and folders are
// listed with FindFirstFileA / FindNextFileA / FindClose.
#include "Platform.h"
#include "PlatformText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace platform {
namespace {

const size_t kPathCapacity = MAX_PATH;

// The listing: the search handle and the entry found but not yet looked at
// (FindFirstFileA returns the first entry along with the handle), like the
// DIR that opendir allocates on POSIX systems.
struct Listing {
    HANDLE find;
    WIN32_FIND_DATAA entry;
    bool pending;
};

}  // namespace

bool MapPath(const char* path, char* out, size_t outSize) {
    if (out != nullptr && outSize > 0) out[0] = '\0';
    if (path == nullptr || out == nullptr) return false;
    const size_t len = strlen(path);
    if (len + 1 > outSize || len + 1 > kPathCapacity) return false;
    memcpy(out, path, len + 1);
    return true;
}

FILE* OpenFile(const char* path, const char* mode) {
    char local[kPathCapacity];
    if (!MapPath(path, local, sizeof local)) {
        errno = ENAMETOOLONG;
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
    char pattern[kPathCapacity];
    const size_t len = strlen(local);
    const bool separated = len > 0 && (local[len - 1] == '\\' || local[len - 1] == '/');
    const int n = snprintf(pattern, sizeof pattern, "%s%s*", local, separated || len == 0 ? "" : "\\");
    if (n < 0 || static_cast<size_t>(n) >= sizeof pattern) return false;
    Listing* listing = new (std::nothrow) Listing();
    if (listing == nullptr) return false;
    listing->find = FindFirstFileA(pattern, &listing->entry);
    // A folder always holds "." and "..": no first entry means no folder.
    if (listing->find == INVALID_HANDLE_VALUE) {
        delete listing;
        return false;
    }
    listing->pending = true;
    snprintf(suffix_, sizeof suffix_, "%s", suffix);
    handle_ = listing;
    return true;
}

bool FileList::Next(char* name, size_t nameSize) {
    if (handle_ == nullptr || name == nullptr || nameSize == 0) return false;
    Listing* listing = static_cast<Listing*>(handle_);
    for (;;) {
        if (!listing->pending) {
            if (!FindNextFileA(listing->find, &listing->entry)) return false;
        }
        listing->pending = false;
        // Files only: folders and devices do not count.
        const DWORD attributes = listing->entry.dwFileAttributes;
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) continue;
        if (!EndsWithIgnoringAsciiCase(listing->entry.cFileName, suffix_)) continue;
        snprintf(name, nameSize, "%s", listing->entry.cFileName);
        return true;
    }
}

void FileList::Close() {
    if (handle_ != nullptr) {
        Listing* listing = static_cast<Listing*>(handle_);
        FindClose(listing->find);
        delete listing;
    }
    handle_ = nullptr;
    suffix_[0] = '\0';
}

}  // namespace platform

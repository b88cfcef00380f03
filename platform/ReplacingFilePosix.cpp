// POSIX side of ReplacingFile: a new file made with O_EXCL beside the old
// one, fsync, rename, and an fsync of the folder so that the rename lasts.
#include "ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace replacing {

namespace {

// Fresh names tried before giving up on a folder.
const int kNameAttempts = 100;
// Permissions of a new file before the umask, as the C library's fopen.
const mode_t kNewFileMode = 0666;

std::string Reason() { return std::strerror(errno); }

}  // namespace

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Kind KindOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

std::string Resolve(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

intptr_t CreateBeside(const std::string& target, std::string& tempPath, std::string& why) {
    struct stat old;
    const bool hadFile = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld-%u-%lx.tmp", static_cast<long>(getpid()), ++counter,
                      static_cast<unsigned long>(std::time(nullptr)));
        const std::string candidate = target + suffix;
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            why = Reason();
            return -1;
        }
        // The new file takes the old one's permissions.
        if (hadFile) fchmod(fd, old.st_mode & 07777);
        tempPath = candidate;
        return fd;
    }
    why = "no fresh file name in " + FolderOf(target);
    return -1;
}

intptr_t OpenDirect(const std::string& path, std::string& why) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) why = Reason();
    return fd;
}

bool WriteAll(intptr_t handle, const char* data, size_t size, std::string& why) {
    while (size > 0) {
        const ssize_t n = write(static_cast<int>(handle), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = Reason();
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FlushToDisk(intptr_t handle, std::string& why) {
    if (fsync(static_cast<int>(handle)) == 0) return true;
    why = Reason();
    return false;
}

bool Close(intptr_t handle, std::string& why) {
    if (close(static_cast<int>(handle)) == 0) return true;
    why = Reason();
    return false;
}

// The folder's entry is what makes a rename last; a file system that cannot
// flush a folder has done what it can.
void FlushFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool RenameOver(const std::string& from, const std::string& to, bool lasting, std::string& why) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        why = Reason();
        return false;
    }
    if (lasting) FlushFolder(FolderOf(to));
    return true;
}

void StartFlush(const std::string& path) {
#ifdef __linux__
    // The pages go to the disk now; a failure shows in FlushFile's fsync.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    close(fd);
#else
    (void)path;
#endif
}

bool FlushFile(const std::string& path, std::string& why) {
    // fsync flushes the file, whichever descriptor names it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = Reason();
        return false;
    }
    const bool flushed = fsync(fd) == 0;
    if (!flushed) why = Reason();
    close(fd);
    return flushed;
}

void Remove(const std::string& path) { unlink(path.c_str()); }

void RemoveLeftovers(const std::string& target) {
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = opendir(FolderOf(target).c_str());
    if (dir == nullptr) return;
    const unsigned long self = static_cast<unsigned long>(getpid());
    while (struct dirent* entry = readdir(dir)) {
        unsigned long pid = 0;
        if (!IsTempName(name, entry->d_name, pid) || pid == self) continue;
        // A writer still running (or one of another user's we may not
        // signal) keeps its file.
        if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX) || kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH) {
            continue;
        }
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

}  // namespace replacing
}  // namespace platform

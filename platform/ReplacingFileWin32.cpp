// Windows side of ReplacingFile: a new file made with CREATE_NEW beside the
// old one, FlushFileBuffers, and MoveFileExA with MOVEFILE_REPLACE_EXISTING
// and MOVEFILE_WRITE_THROUGH, which replaces the old file in one step.
#include "ReplacingFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace platform {
namespace replacing {

namespace {

// Fresh names tried before giving up on a folder.
const int kNameAttempts = 100;

std::string Reason() {
    // The code is read before any other call, since FormatMessageA may itself set a new last
    // error. Callers for the same reason use Reason straight after the call that failed.
    const DWORD code = GetLastError();
    char text[256] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    // n is 0 when the system has no text for the code. The reason is then empty and the bare
    // number stands in, such as "error 1234" for code 1234.
    std::string reason(text, n);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
    return reason.empty() ? std::string(number) : reason;
}

// The -1 that stands for no handle is INVALID_HANDLE_VALUE in this form, so both tests agree.
HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Kind KindOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // Whatever keeps the attributes from being read counts as missing, a refused folder as much as
    // an absent name.
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::Folder;
    // Devices (NUL, CON, COM1) are not files on a disk.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // Something is there, as its attributes were read. When it cannot be opened to ask its type,
    // it is taken for an ordinary file.
    if (h == INVALID_HANDLE_VALUE) return Kind::Regular;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? Kind::Regular : Kind::Other;
}

std::string Resolve(const std::string& path) { return path; }

intptr_t CreateBeside(const std::string& target, std::string& tempPath, std::string& why) {
    // Runs on across calls, so that two names made in the same clock tick still differ.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char suffix[64];
        // Process 4120 making its third name at tick 0x1a2b for run.csv gets
        // run.csv.4120-3-1a2b.tmp. IsTempName reads this form back, so the two must change
        // together.
        std::snprintf(suffix, sizeof suffix, ".%lu-%u-%lx.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      ++counter, static_cast<unsigned long>(GetTickCount()));
        const std::string candidate = target + suffix;
        // CREATE_NEW refuses a name in use instead of opening that file. The share mode of 0 keeps
        // others from deleting the file while it is being written, which RemoveLeftovers counts
        // on.
        HANDLE h = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Only a taken name is worth another try; other failures end the search at once with
            // the system's reason.
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            why = Reason();
            return -1;
        }
        tempPath = candidate;
        return reinterpret_cast<intptr_t>(h);
    }
    why = "no fresh file name beside " + target;
    return -1;
}

intptr_t OpenDirect(const std::string& path, std::string& why) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = Reason();
        return -1;
    }
    return reinterpret_cast<intptr_t>(h);
}

bool WriteAll(intptr_t handle, const char* data, size_t size, std::string& why) {
    // WriteFile takes at most a DWORD's worth at a time.
    const size_t kChunk = 1u << 30;
    while (size > 0) {
        // With 2.5 GiB to write, the requests are for 1, 1 and 0.5 GiB if each is met in full.
        const DWORD want = static_cast<DWORD>(size < kChunk ? size : kChunk);
        DWORD written = 0;
        if (!WriteFile(AsHandle(handle), data, want, &written, nullptr)) {
            why = Reason();
            return false;
        }
        // Without this, a call that succeeds but takes no bytes would repeat forever.
        if (written == 0) {
            why = "the system wrote nothing";
            return false;
        }
        // Advances by what was taken, not by what was asked, so a short write goes on from where
        // it stopped.
        data += written;
        size -= written;
    }
    return true;
}

bool FlushToDisk(intptr_t handle, std::string& why) {
    if (FlushFileBuffers(AsHandle(handle))) return true;
    why = Reason();
    return false;
}

bool Close(intptr_t handle, std::string& why) {
    if (CloseHandle(AsHandle(handle))) return true;
    why = Reason();
    return false;
}

bool RenameOver(const std::string& from, const std::string& to, bool lasting, std::string& why) {
    // Write-through makes the call return only when the move is on the disk. Copying is not
    // allowed for, so a move to another volume fails instead of becoming a copy that could be cut
    // off halfway.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (lasting ? MOVEFILE_WRITE_THROUGH : 0);
    if (MoveFileExA(from.c_str(), to.c_str(), flags)) return true;
    why = Reason();
    return false;
}

// Windows writes a file's name with the file: nothing to start or to flush
// apart.
void StartFlush(const std::string&) {}
void FlushFolder(const std::string&) {}

std::string FolderOf(const std::string& path) {
    // Both separators count: C:\runs/a.csv gives C:\runs, and a bare name gives the current
    // folder.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool FlushFile(const std::string& path, std::string& why) {
    // FlushFileBuffers wants a handle that may write; the file is not changed.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = Reason();
        return false;
    }
    const bool flushed = FlushFileBuffers(file) != 0;
    // Taken before CloseHandle, which could replace the last error.
    if (!flushed) why = Reason();
    CloseHandle(file);
    return flushed;
}

void Remove(const std::string& path) { DeleteFileA(path.c_str()); }

void RemoveLeftovers(const std::string& target) {
    const size_t slash = target.find_last_of("/\\");
    // Keeps its trailing separator, because found names come without a folder and are appended to
    // it directly.
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    WIN32_FIND_DATAA found;
    // The pattern is only a first sieve: for run.csv it also finds run.csv.old.tmp, which
    // IsTempName turns down.
    HANDLE search = FindFirstFileA((target + ".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        unsigned long pid = 0;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        // This process's own files are passed over, since one that is closed but not yet renamed
        // could be deleted.
        if (!IsTempName(name, found.cFileName, pid) || pid == GetCurrentProcessId()) continue;
        // A writer still at work holds its file open without sharing it, so
        // the deletion fails and the file stays.
        DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace replacing
}  // namespace platform

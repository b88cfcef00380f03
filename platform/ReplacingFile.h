// Writing a file over an old one without ever losing the old one: the new
// text goes to a file of its own in the same folder, which is flushed to
// disk and renamed over the old file only when it is complete. Until then,
// and whenever anything fails (a full disk, a folder that refuses writing),
// the old file stays as it was. A path that names no regular file (a device
// such as /dev/null, a pipe) has nothing to keep and is written directly.
// The host's and the runner's files only: the module writes its own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ReplacingFile {
public:
    ReplacingFile() = default;
    // Discards what was written unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Starts a new text for `path`. False with a message naming the path
    // when no file can be made beside it (nothing is changed then).
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return handle_ != kNoHandle; }

    // Appends to the new text. After the first failure nothing more is
    // written and Commit reports it; false from then on.
    bool Write(const char* data, size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }

    // When the committed text must be on the disk: before Commit returns,
    // or when FlushFileToDisk is called for the path later. Either way the
    // text takes the old file's place whole, in one step, so that a program
    // killed at any moment leaves the old text or the new one; only a power
    // cut before the later flush may leave the file empty or missing.
    enum class OnDisk { Now, Later };

    // Puts the complete text in the file's place. False with a message that
    // names the path, what failed and that the old file is unchanged.
    bool Commit(std::string& error, OnDisk when = OnDisk::Now);
    // Drops the new text; the old file stays.
    void Discard();

private:
    static const intptr_t kNoHandle = -1;
    bool WriteBuffer();
    bool Fail(const std::string& what, std::string& error);

    std::string path_;    // as given, for messages
    std::string target_;  // the file replaced (where a link leads)
    std::string temp_;  // the new text's own file; empty when written directly
    intptr_t handle_ = kNoHandle;
    bool hadFile_ = false;  // a file was at path_ when opened
    std::string buffer_;
    std::string failure_;  // the first failed write
};

// Writes a whole text over the file at `path` as above.
bool ReplaceFileText(const std::string& path, const std::string& text, std::string& error,
                     ReplacingFile::OnDisk when = ReplacingFile::OnDisk::Now);
// Puts a file committed with OnDisk::Later, and its name in its folder, on
// the disk. False with a message naming the path.
bool FlushFileToDisk(const std::string& path, std::string& error);
// The same for many files at once, each folder flushed once for all its
// files. Started first with StartFlushingToDisk, their texts are on the
// disk in one go and only their names are left to wait for. False at the
// first that cannot be flushed.
bool FlushFilesToDisk(const std::vector<std::string>& paths, std::string& error);
// Starts putting files committed with OnDisk::Later on the disk without
// waiting, so that a later FlushFilesToDisk of them finds their text there
// already and has only their names to wait for.
void StartFlushingToDisk(const std::vector<std::string>& paths);

// What the operating system does for ReplacingFile; one POSIX and one Win32
// source. Handles are file descriptors or Win32 handles; -1 is none. `why`
// gets the system's reason for a failure.
namespace replacing {

enum class Kind { Missing, Regular, Folder, Other };
// What is at `path` now; a symbolic link counts as what it leads to.
Kind KindOf(const std::string& path);
// The file a symbolic link leads to; other paths as given.
std::string Resolve(const std::string& path);
// Makes a new, empty file of a fresh name in target's folder, with the
// permissions of the file at target (the usual ones when there is none).
intptr_t CreateBeside(const std::string& target, std::string& tempPath, std::string& why);
// Opens a path that is not a regular file for writing as it is.
intptr_t OpenDirect(const std::string& path, std::string& why);
bool WriteAll(intptr_t handle, const char* data, size_t size, std::string& why);
// Waits until what was written is on the disk.
bool FlushToDisk(intptr_t handle, std::string& why);
bool Close(intptr_t handle, std::string& why);
// Renames `from` over `to` in one step; with `lasting`, makes the rename
// itself last before returning.
bool RenameOver(const std::string& from, const std::string& to, bool lasting, std::string& why);
// Starts putting what was written to the file at `path` on the disk,
// without waiting; where the system cannot, FlushFile does it all.
void StartFlush(const std::string& path);
// Waits until the file at `path` (written and closed) is on the disk.
bool FlushFile(const std::string& path, std::string& why);
// Waits until the names in `folder` (files renamed into it) are on the disk,
// where the system keeps them apart from the files.
void FlushFolder(const std::string& folder);
// The folder of a path, as FlushFolder takes it.
std::string FolderOf(const std::string& path);
void Remove(const std::string& path);

// True when `name` (a name in target's folder, without the folder) is one
// CreateBeside makes for the file named `targetName`: targetName.PID-N-TIME.tmp,
// with the writer's process id in `pid`.
bool IsTempName(const std::string& targetName, const std::string& name, unsigned long& pid);
// Removes the new texts of earlier writers of `target` that were ended before
// they could clean up (killed outright, a power cut): CreateBeside's files
// for that target whose writer is no longer running. Those of a writer still
// at work, and every other file, stay.
void RemoveLeftovers(const std::string& target);

}  // namespace replacing

}  // namespace platform

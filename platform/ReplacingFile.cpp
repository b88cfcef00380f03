// The order of a safe replacement: a new file beside the old one, the whole
// text into it, flushed to disk, then renamed over the old file. The steps
// that differ between systems are in ReplacingFile{Posix,Win32}.cpp.
#include "ReplacingFile.h"

#include <algorithm>

namespace platform {

namespace {

// Text collected before it is handed to the system in one write, bytes.
const size_t kBufferSize = 64 * 1024;

}  // namespace

// A file that was never committed is undone here.
ReplacingFile::~ReplacingFile() { Discard(); }

// Leaves temp_ empty when writing straight into a device or pipe. Commit and Fail test this later
// to know whether there is a new file to flush and rename, or an old one to speak of.
bool ReplacingFile::Open(const std::string& path, std::string& error) {
    Discard();
    failure_.clear();
    buffer_.clear();
    path_ = path;
    std::string why;
    const replacing::Kind kind = replacing::KindOf(path);
    hadFile_ = kind == replacing::Kind::Regular;
    switch (kind) {
    case replacing::Kind::Folder:
        error = path + ": cannot write the file (it is a folder)";
        return false;
    case replacing::Kind::Other:
        // Nothing to keep: write straight into the device or pipe.
        handle_ = replacing::OpenDirect(path, why);
        break;
    case replacing::Kind::Regular:
    case replacing::Kind::Missing:
        // A link stays a link: the file it leads to is the one replaced.
        target_ = replacing::Resolve(path);
        replacing::RemoveLeftovers(target_);
        handle_ = replacing::CreateBeside(target_, temp_, why);
        break;
    }
    if (handle_ == kNoHandle) {
        error = path + ": cannot write the file (" + why + ")" +
                (hadFile_ ? "; the old file is left as it was" : std::string());
        temp_.clear();
        return false;
    }
    buffer_.reserve(kBufferSize);
    return true;
}

// True may only mean that the data was buffered. With 65,000 bytes held, 1,000 more pass the limit
// of 65,536 and all 66,000 go out together. After a failure later writes are refused, and Commit
// reports the reason kept in failure_.
bool ReplacingFile::Write(const char* data, size_t size) {
    if (handle_ == kNoHandle || !failure_.empty()) return false;
    buffer_.append(data, size);
    return buffer_.size() < kBufferSize || WriteBuffer();
}

bool ReplacingFile::WriteBuffer() {
    if (buffer_.empty()) return true;
    std::string why;
    const bool ok = replacing::WriteAll(handle_, buffer_.data(), buffer_.size(), why);
    // Emptied on failure too: part of the text may already be written, so it cannot simply be sent
    // again.
    buffer_.clear();
    if (!ok) failure_ = why;
    return ok;
}

// Builds the message before Discard, which clears the temp_ that the wording depends on.
bool ReplacingFile::Fail(const std::string& what, std::string& error) {
    if (temp_.empty()) {
        error = path_ + ": " + what;
    } else {
        error = path_ + ": " + what + (hadFile_ ? "; the old file is left as it was" : "; no file was made");
    }
    Discard();
    return false;
}

// The rename comes last, so until then the path still leads to the old text. With OnDisk::Now the
// data is flushed before the rename, or a crash could leave the new name on an incomplete file.
bool ReplacingFile::Commit(std::string& error, OnDisk when) {
    if (handle_ == kNoHandle) {
        error = path_ + ": cannot write the file (it was not opened)";
        return false;
    }
    std::string why;
    // WriteBuffer sets failure_ before the message is put together, so one branch serves both an
    // earlier failure and one in this last write.
    if (!failure_.empty() || !WriteBuffer()) return Fail("cannot write the file (" + failure_ + ")", error);
    const bool now = when == OnDisk::Now;
    if (!temp_.empty() && now && !replacing::FlushToDisk(handle_, why)) {
        return Fail("cannot write the file to the disk (" + why + ")", error);
    }
    const intptr_t handle = handle_;
    // Given up before Close, so that the Discard inside Fail cannot close the same handle twice.
    handle_ = kNoHandle;
    if (!replacing::Close(handle, why)) return Fail("cannot write the file (" + why + ")", error);
    if (!temp_.empty() && !replacing::RenameOver(temp_, target_, now, why)) {
        return Fail("cannot put the new file in place of the old one (" + why + ")", error);
    }
    // The temporary name is gone after the rename; forgetting it keeps the destructor from trying
    // to remove it.
    temp_.clear();
    return true;
}

// Closes before removing, since Windows as a rule does not delete an open file. Repeated calls do
// no harm, because handle and name are reset.
void ReplacingFile::Discard() {
    if (handle_ != kNoHandle) {
        std::string why;
        replacing::Close(handle_, why);
        handle_ = kNoHandle;
    }
    if (!temp_.empty()) replacing::Remove(temp_);
    temp_.clear();
    buffer_.clear();
}

namespace replacing {

// For the target a.txt, a.txt.1234-0-9f.tmp matches with pid 1234, while a.txt.12-3.tmp fails for
// want of a third part. The pid may be set even when a later part fails, so read it only on true.
bool IsTempName(const std::string& targetName, const std::string& name, unsigned long& pid) {
    // targetName "." digits "-" digits "-" hex digits ".tmp"
    const std::string suffix = ".tmp";
    // The length test comes first: it keeps the index below in range and leaves at least one
    // character for the middle.
    if (name.size() <= targetName.size() + 1 + suffix.size() || name.compare(0, targetName.size(), targetName) != 0 ||
        name[targetName.size()] != '.' || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string middle = name.substr(targetName.size() + 1, name.size() - targetName.size() - 1 - suffix.size());
    const char* const digits[] = {"0123456789", "0123456789", "0123456789abcdef"};
    size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const size_t end = part < 2 ? middle.find('-', start) : middle.size();
        if (end == std::string::npos || end == start) return false;
        // The search runs to the end of middle, so only a hit before end counts: in 1234-0-9f the
        // first part stops at the dash, position 4, which equals end and passes.
        if (middle.find_first_not_of(digits[part], start) < end) return false;
        if (part == 0) {
            // Process ids have at most 9 digits on every system written for.
            if (end - start > 9) return false;
            pid = 0;
            for (size_t i = start; i < end; ++i) pid = pid * 10 + static_cast<unsigned long>(middle[i] - '0');
        }
        start = end + 1;
    }
    return true;
}

}  // namespace replacing

bool ReplaceFileText(const std::string& path, const std::string& text, std::string& error,
                     ReplacingFile::OnDisk when) {
    ReplacingFile file;
    if (!file.Open(path, error)) return false;
    // The result can be ignored here because Commit reports a failed write.
    file.Write(text);
    return file.Commit(error, when);
}

bool FlushFileToDisk(const std::string& path, std::string& error) { return FlushFilesToDisk({path}, error); }

// Reports no failures; FlushFilesToDisk is the call that tells whether the data arrived.
void StartFlushingToDisk(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) replacing::StartFlush(replacing::Resolve(path));
}

// Stops at the first file that fails, before any folder is flushed, and names it as the caller
// wrote it, not by its resolved path. Each folder is flushed once: three files in two folders take
// two folder flushes.
bool FlushFilesToDisk(const std::vector<std::string>& paths, std::string& error) {
    std::vector<std::string> files;
    for (const std::string& path : paths) files.push_back(replacing::Resolve(path));
    std::vector<std::string> folders;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string why;
        if (!replacing::FlushFile(files[i], why)) {
            error = paths[i] + ": cannot write the file to the disk (" + why + ")";
            return false;
        }
        const std::string folder = replacing::FolderOf(files[i]);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string& folder : folders) replacing::FlushFolder(folder);
    return true;
}

}  // namespace platform

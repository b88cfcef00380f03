// Everything that differs between operating systems, in one place: file
// paths as the module writes them (backslashes, any letter case), the folder
// listing of the identity files, and the load-time glue of the module.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

// Maps a module path such as "config\UMmutmp.cfg" to the local file system:
// every '\' becomes the local separator and, where the file system tells
// letter case apart, each existing part of the path is matched ignoring case.
// A part that does not exist yet keeps its spelling. Writes a terminated text
// into out; returns false (out empty) when it does not fit or path is null.
bool MapPath(const char* path, char* out, size_t outSize);

// fopen / remove through MapPath. OpenFile opens regular files only: a
// folder, pipe or device in the file's place gives null.
FILE* OpenFile(const char* path, const char* mode);
bool RemoveFile(const char* path);

// Listing of the files of one folder whose names end in a given suffix
// (compared ignoring case), one name (without folder) at a time, in the
// order the system returns them.
class FileList {
public:
    FileList();
    ~FileList();
    // Starts the listing; false when the folder is missing or cannot be read.
    bool Open(const char* folder, const char* suffix);
    // Copies the next matching name (cut to nameSize-1); false when no more.
    bool Next(char* name, size_t nameSize);
    void Close();

private:
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;
    void* handle_;
    char suffix_[16];
};

}  // namespace platform

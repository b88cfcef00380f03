// Reading a user's file whole, with the reason when it cannot be read: the
// system's own words ("No such file or directory", "Permission denied"), or
// that the path names a folder. The host's and the runner's files only.
#pragma once

#include <string>

namespace platform {

// The whole contents of the file at `path` into `text`. False with `reason`
// (without the path: the caller names the file and what it is) otherwise.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason);

}  // namespace platform

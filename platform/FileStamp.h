// Whether a file changed, told without reading it.
#pragma once

#include <string>

namespace platform {

// The file's device, inode, size, and its modification and status-change
// times to the nanosecond. No program can set the status-change time back
// (unlike the modification time), so a file written since has another
// stamp. False when the system cannot tell.
bool FileStamp(const std::string& path, std::string& stamp);

}  // namespace platform

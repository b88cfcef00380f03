// Where the running program's own file is, so that an installed program
// finds the files installed beside it wherever its prefix was moved.
#pragma once

#include <string>

namespace platform {

// The absolute path of the running executable, as the system reports it
// (symbolic links resolved on POSIX systems); empty when the system cannot
// tell, or the path cannot be said in the program's narrow character set.
std::string ExecutablePath();

}  // namespace platform

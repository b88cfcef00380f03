// How korvan-sim's commands end.
#pragma once

namespace app {

// Exit statuses of the program.
enum ExitStatus {
    kExitOk = 0,          // the run ended and every expectation held
    kExitExpectFailed = 1,
    kExitError = 2,       // bad usage, unreadable file, script error
};

}  // namespace app

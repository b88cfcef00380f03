// Windows side of the stop requests: a console control handler. Ctrl+C
// counts as SIGINT; Ctrl+Break, the console closing, logoff and shutdown as
// SIGTERM. The handler runs on a thread of its own; the note is atomic.
#include "StopSignals.h"

#include <atomic>
#include <csignal>
#include <windows.h>

namespace platform {

namespace {

std::atomic<int> gStopSignal{0};

BOOL WINAPI NoteStop(DWORD event) {
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    // A second request is left to the system's own handler, which ends the
    // program.
    return gStopSignal.compare_exchange_strong(none, signal) ? TRUE : FALSE;
}

}  // namespace

void CatchStopRequests() { SetConsoleCtrlHandler(NoteStop, TRUE); }

int StopRequest() { return gStopSignal.load(); }

int StopExitStatus(int signal) { return 128 + signal; }

const char* StopRequestName(int signal) {
    switch (signal) {
    case SIGINT:
        return "Ctrl+C";
    case SIGTERM:
        return "a request to close";
    default:
        return "a signal";
    }
}

}  // namespace platform

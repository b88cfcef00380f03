// Requests to stop the program from outside (Ctrl+C, a kill, a closed
// terminal), taken as a note the program reads when it is ready, instead of
// the system's default of ending it on the spot: a run then finishes its
// frame and keeps what it has written. The runner's side only.
#pragma once

namespace platform {

// From now on a stop request is noted instead of ending the program: on
// POSIX SIGINT, SIGTERM and SIGHUP (each unless it was ignored when the
// program started, as under nohup), on Windows Ctrl+C, Ctrl+Break and the
// console window closing. A second request of the same kind, while the
// first is still being honoured, ends the program as the system would.
void CatchStopRequests();

// The signal number of the first stop request (SIGINT, SIGTERM, SIGHUP), or
// 0 while there has been none.
int StopRequest();

// The exit status that tells a caller the program was stopped by `signal`,
// as a shell reports it: 128 + the signal number (130 for SIGINT).
int StopExitStatus(int signal);

// The signal's name for messages ("SIGINT"); "signal N" for others.
const char* StopRequestName(int signal);

}  // namespace platform

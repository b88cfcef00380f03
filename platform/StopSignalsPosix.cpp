// POSIX side of the stop requests: sigaction handlers that only note the
// signal. Without SA_RESTART, a read of standard input that is waiting
// returns, so a run reading its script from a terminal stops at once too.
#include "StopSignals.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void NoteStop(int signal) {
    if (gStopSignal == 0) {
        gStopSignal = signal;
        // The next one ends the program: a run that cannot stop cleanly
        // (stuck in a frame, a disk that does not answer) can still be ended.
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        sigemptyset(&dflt.sa_mask);
        sigaction(signal, &dflt, nullptr);
    }
}

}  // namespace

void CatchStopRequests() {
    for (int signal : kStopSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction note {};
        note.sa_handler = NoteStop;
        sigemptyset(&note.sa_mask);
        for (int other : kStopSignals) sigaddset(&note.sa_mask, other);
        note.sa_flags = 0;
        sigaction(signal, &note, nullptr);
    }
}

int StopRequest() { return gStopSignal; }

int StopExitStatus(int signal) { return 128 + signal; }

const char* StopRequestName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

}  // namespace platform

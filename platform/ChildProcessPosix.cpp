/*
 * Starts child processes, collects how they ended, and turns SIGINT and SIGTERM into a flag while
 * a Children object lives. Start adds each pid to running_ and hands it out as the id; Collect,
 * which serves both Wait and Reap, and StopAll take pids out again. The flag and the saved signal
 * actions belong to the whole process, so the code relies on one Children object at a time.
 * RunCapture stands apart: it runs one program to its end and gathers its standard output through
 * a pipe.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// A volatile sig_atomic_t is the type a signal handler may portably write. Once set, it stays set
// until the next Children is constructed.
volatile std::sig_atomic_t gInterrupted = 0;
void OnSignal(int) { gInterrupted = 1; }

struct SavedAction {
    int signal;
    struct sigaction old;
};
SavedAction gSaved[] = {{SIGINT, {}}, {SIGTERM, {}}};

// The pointers lead into argv's own strings, so argv must outlive the result unchanged. The
// closing null marks the end for exec: two arguments give three pointers.
std::vector<char*> Pointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Expects the status of a child that has ended: exit(3) gives code 3, a kill by SIGTERM gives
// signalled with code 15.
ChildEnd FromStatus(int status) {
    ChildEnd end;
    if (WIFSIGNALED(status)) {
        end.signalled = true;
        end.code = WTERMSIG(status);
    } else {
        end.code = WEXITSTATUS(status);
    }
    return end;
}

}  // namespace

std::string ChildEnd::Text() const { return signalled ? "signal " + std::to_string(code) : std::to_string(code); }

Children::Children() {
    // Cleared before the handlers go in, so a signal that arrives during construction is not wiped
    // out.
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait returns on the signal
    for (SavedAction& saved : gSaved) sigaction(saved.signal, &action, &saved.old);
}

Children::~Children() {
    // Comes before the old actions return: a second Ctrl-C during this wait only sets the flag and
    // does not end the program with children still uncollected.
    StopAll();
    for (SavedAction& saved : gSaved) sigaction(saved.signal, &saved.old, nullptr);
}

bool Children::Start(const std::vector<std::string>& argv, const std::string& cwd, const std::string& out,
                     const std::string& err, int& id, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so relative out and err paths are opened
    // before the folder changes. Added earlier, this step would move them under cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The child takes the default actions of the signals the sweep catches.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set of default signals above is ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args = Pointers(argv);
    pid_t pid = 0;
    // Takes argv[0] as a path without searching PATH, unlike posix_spawnp in RunCapture. The error
    // number is the return value, not errno.
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return false;
    }
    running_.push_back(pid);
    id = pid;
    return true;
}

bool Children::Wait(int& id, ChildEnd& end) { return Collect(true, id, end); }

bool Children::Reap(int& id, ChildEnd& end) { return Collect(false, id, end); }

// Only a blocking call gives up on an interrupt; Reap can still collect ended children afterwards.
// False means that nothing is running, the wait was interrupted, no child has ended yet or waitpid
// failed, and id and end are then untouched.
bool Children::Collect(bool block, int& id, ChildEnd& end) {
    while (!running_.empty() && !(block && gInterrupted)) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, block ? 0 : WNOHANG);
        if (pid < 0 && errno == EINTR) continue;
        if (pid <= 0) return false;  // an error, or (not blocking) none has ended
        const auto it = std::find(running_.begin(), running_.end(), pid);
        // waitpid(-1) reports any child of this process; one that Start did not record is passed
        // over.
        if (it == running_.end()) continue;
        running_.erase(it);
        id = pid;
        end = FromStatus(status);
        return true;
    }
    return false;
}

bool Children::Interrupted() const { return gInterrupted != 0; }

// Signals all children before waiting for the first, so they shut down side by side. The wait has
// no time limit and lasts until each child has ended.
void Children::StopAll() {
    for (int pid : running_) kill(pid, SIGTERM);
    for (int pid : running_) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    running_.clear();
}

bool RunCapture(const std::vector<std::string>& argv, std::string& out, ChildEnd& end, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> args = Pointers(argv);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the reading starts: while it is open, read never
    // reports the end of the output and the loop below would hang.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return false;
    }
    out.clear();
    char buffer[4096];
    // The output is drained before waitpid, because a child that fills the pipe blocks until
    // someone reads and would never end.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "lost " + argv[0] + ": " + std::strerror(errno);
            return false;
        }
    }
    end = FromStatus(status);
    return true;
}

// Prefers the affinity mask: a process confined to 2 of 8 processors gets 2, where sysconf would
// say 8. The result is at least 1.
int UsableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

}  // namespace platform

// Child processes of korvan-sim sweep: started with their own working
// folder and output files, waited for one at a time, and stopped together
// when the sweep is interrupted. POSIX only, as the sweep command is (the
// Windows build goes without it).
#pragma once

#include <string>
#include <vector>

namespace platform {

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd {
    bool signalled = false;
    int code = 0;  // exit code, or the signal's number
    // "0", "1", "2"..., or "signal 9" for a child a signal ended.
    std::string Text() const;
};

class Children {
public:
    // Catches SIGINT and SIGTERM for the life of the object: a wait in
    // progress returns instead, so that the sweep stops its children.
    Children();
    ~Children();
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // Starts argv[0] (a path) with the arguments in folder `cwd`, standard
    // input from /dev/null, standard output and error into the two files
    // (absolute paths). False with the system's reason.
    bool Start(const std::vector<std::string>& argv, const std::string& cwd, const std::string& out,
               const std::string& err, int& id, std::string& error);
    // Waits until a child ends. False when the sweep was interrupted (or
    // none runs); then Interrupted tells which.
    bool Wait(int& id, ChildEnd& end);
    // A child that has ended already, without waiting; false when none has.
    bool Reap(int& id, ChildEnd& end);
    bool Interrupted() const;
    // Sends SIGTERM to every child still running and waits for them all.
    void StopAll();
    size_t Running() const { return running_.size(); }

private:
    // One ended child of ours: waiting for it (`block`, until interrupted),
    // or only one that has ended already.
    bool Collect(bool block, int& id, ChildEnd& end);

    std::vector<int> running_;  // process ids
};

// Runs a program (found on PATH when it holds no '/') to its end and keeps
// what it wrote on standard output; its standard error goes to ours.
bool RunCapture(const std::vector<std::string>& argv, std::string& out, ChildEnd& end, std::string& error);

// Processors this process may run on (its affinity), at least 1.
int UsableProcessors();

// True when standard output is a terminal.
bool StdoutIsTerminal();

}  // namespace platform

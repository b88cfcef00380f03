// One simulation driven from a program in this process, through the same
// session, commands and expectations as `korvan-sim run`: every call is a
// script line carried out by the runner's own code. Nothing here knows of
// Python; the bindings (Module.cpp) turn its failures into exceptions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ColumnTrace.h"
#include "run/CrewLines.h"
#include "run/Session.h"

namespace korvan_py {

// Why a call did not do what it was asked.
struct Failure {
    enum Kind {
        Refused,       // bad input, unknown vessel, unreadable file...: korvan3.Error
        ExpectFailed,  // an expectation (or an `until` that timed out) did not hold: AssertionError
        Interrupted,   // stopped between two frames by the caller (Ctrl+C)
    };
    Kind kind = Refused;
    std::string message;
    std::string file;     // script or scenario named, if any
    int line = 0;         // its line, 0: none
    std::string command;  // the line as written, if any
};

struct OpenSettings {
    std::optional<std::string> scenario;  // a file, relative to the current folder
    std::optional<std::string> text;      // or the scenario's text
    double dt = 0.02;                     // s
    std::string root;                     // empty: a fresh temporary folder
    std::optional<uint64_t> seed;
    std::string modules;                  // empty: the installed or built modules
    int hudHeight = 768;                  // pixels
    std::optional<std::string> traceEvery;  // "N" frames or "Ss" seconds; none: no trace
};

// One quantity of flight(): a number, or none where the trace's field is
// empty (no orbit on the ground, no globe in the flat world).
struct FlightValue {
    std::string name;
    std::optional<double> value;
};

// The caller's folder and the simulation's root folder, held open: a call
// enters the root and comes back to the caller's folder (POSIX). A frame
// enters it only when a path needs it (a frame of a lone craft opens no
// file, and is cheaper than a change of folder).
class Folders {
public:
    Folders() = default;
    ~Folders();
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;
    void SetRoot(const std::string& root);  // empty: none
    // Enters the root, noting the caller's folder (and, with ctx, making
    // it the folder the commands' paths are relative to). False when the
    // folders cannot be told or entered; the call then runs where it is.
    bool Enter(app::RunContext* ctx);
    void Leave();
    // From Arm to Disarm the root is entered on the first Need, if any, and
    // left again at Disarm.
    void Arm();
    void Need();
    void Disarm();

private:
    int rootFd_ = -1;
    int callerFd_ = -1;
    std::string callerPath_;
    bool armed_ = false;
    bool entered_ = false;
};

class Driver {
public:
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool Open(const OpenSettings& settings, Failure& failure);
    // Leaves the root folder (removing a temporary one); harmless twice.
    void Close();
    bool IsOpen() const { return session_ != nullptr; }

    // Called after every frame of every call; false with a message stops
    // the call there, at the frame reached (Interrupted).
    void SetAfterFrame(std::function<bool(std::string&)> afterFrame);

    // The lines of `text`, script commands and expectations, carried out as
    // a script's, in order, stopping at the first that fails. `file` names
    // them in messages ("<python>" for calls, a script's own name).
    // With `expectationsOnly`, a line that is not an expectation is refused
    // before any runs.
    bool Command(const std::string& text, const std::string& file, Failure& failure, bool expectationsOnly = false);
    bool Script(const std::string& path, Failure& failure);
    bool Step(long frames, Failure& failure);
    bool Run(double seconds, Failure& failure);
    // `until CONDITION [timeout S]`; `held` false when the timeout passed first.
    bool Until(const std::string& condition, std::optional<double> timeout, bool& held, Failure& failure);
    // Gives the vessel the focus (when it has not) and presses the key.
    bool Key(const std::string& vessel, const std::string& key, int& result, Failure& failure);
    bool Thrust(const std::string& vessel, const std::string& group, double level, Failure& failure);

    bool Flight(const std::string& vessel, std::vector<FlightValue>& values, std::string& body,
                std::string& className, Failure& failure);
    std::vector<std::string> Vessels() const;
    bool Crew(const std::string& vessel, std::vector<app::CrewRow>& crew, Failure& failure);
    std::string Hud() const;
    std::string DebugLine() const;
    std::string Focus() const;
    double Time() const;
    long Frame() const;
    double Dt() const;
    // The events since the last call, as their JSON lines.
    std::vector<std::string> TakeEvents();
    // Written to `path` (relative to the current folder), or into `text`.
    bool Save(const std::optional<std::string>& path, std::string& text, Failure& failure);

    const ColumnTrace& Trace() const { return trace_; }
    bool Tracing() const { return tracing_; }

private:
    // Carries out one command; the caller names its line in a failure.
    bool Perform(const app::Command& command, Failure& failure);
    // The single command a line of this driver's own making reads as.
    bool OwnLine(const std::string& line, Failure& failure);
    bool NeedOpen(Failure& failure) const;
    bool NeedVessel(const std::string& vessel, Failure& failure) const;

    std::unique_ptr<app::Session> session_;
    Folders folders_;
    ColumnTrace trace_;
    bool tracing_ = false;
    std::vector<std::string> events_;
    std::function<bool(std::string&)> afterFrame_;
    bool interrupted_ = false;
    std::string interruption_;
    // Parsed once: the commands of step() and run(), their counts set per call.
    app::Command step_, run_;
};

// A text as one script argument: quoted, with quotes and backslashes escaped.
std::string QuoteArg(const std::string& text);

}  // namespace korvan_py

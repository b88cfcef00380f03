// The korvan-sim script language: lines of commands and expectations, read
// and checked as a whole before anything runs, so that a typing error deep in
// a script stops the run before the first frame.
#pragma once

#include <string>
#include <vector>

#include "korvan/Simulation.h"

namespace app {

// One argument of a line as written: quotes group blanks and are removed.
struct Token {
    std::string text;
    bool quoted = false;
};

// What a line asks for. Every command of the language has one value here;
// the runner's dispatch switches over it without a default, so a command
// added here without an implementation does not compile cleanly.
enum class Op {
    Dt,
    Step,
    Run,
    Focus,
    Key,
    Input,
    Escape,
    Thrust,
    Thruster,
    Spawn,
    Place,
    Move,
    Velocity,
    Spin,
    Dock,
    Undock,
    Delete,
    Save,
    FileWrite,
    FileRemove,
    FileMkdir,
    Until,
    ExpectHud,
    ExpectHudAt,
    ExpectDebug,
    ExpectDebugStarts,
    ExpectLine,
    ExpectNoLine,
    ExpectLines,
    ExpectVessel,
    ExpectNoVessel,
    ExpectVessels,
    ExpectFocus,
    ExpectAnim,
    ExpectMesh,
    ExpectThruster,
    ExpectPropellant,
    ExpectEmptyMass,
    ExpectAttach,
    ExpectKeyResult,
    ExpectInputBox,
    ExpectFile,
    ExpectGround,
    ExpectOffset,
    ExpectVelocity,
    ExpectRecord,
    ExpectValue,
};

// One checked argument. `text` always holds the argument as written; the
// other fields hold its value where the command's signature gives one.
struct Arg {
    std::string text;
    double number = 0;           // numbers
    long integer = 0;            // counts, indices, integers
    int keyCode = 0;             // key: scan code of the key
    std::vector<int> modifiers;  // key: scan codes of the modifiers held
};

// One checked line of a script.
struct Command {
    Op op = Op::Step;
    std::string name;   // as in messages: "step", "expect anim", "file write"
    std::string file;   // script file as named by the user
    int line = 0;       // 1-based
    std::vector<Arg> args;
    double tolerance = 1e-6;  // absolute, for numeric expectations
};

// A script that cannot be run, or a command that could not be carried out.
struct ScriptError {
    std::string file;
    int line = 0;  // 0: not tied to a line
    std::string message;
    // "file:line: message", or "file: message" without a line.
    std::string Format() const;
};

// Splits one line into arguments: blanks separate them, "#" outside quotes
// starts a comment, double quotes group a text with blanks, and inside quotes
// \" is a quote and \\ a backslash (any other backslash stays as written, so
// module paths such as "config\UMmutmp.cfg" need no doubling). Returns false
// with a message on an unterminated quote or a quote inside a word.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error);

// Whole-text number readers: the text must be a number and nothing else.
// Numbers must be finite.
bool ParseNumber(const std::string& text, double& value);
bool ParseInteger(const std::string& text, long& value);

// Shortest step length, s. Shorter steps would take more frames than any run
// can go through, and the shortest doubles stop advancing time at all.
constexpr double kMinStepLength = 1e-6;
// Longest step length, s: room for long coasting steps, while a frame still
// moves every body by a bounded amount and its save loads again.
constexpr double kMaxStepLength = 1e4;
// True for a step length from kMinStepLength to kMaxStepLength; otherwise
// false with a message quoting the step as written and naming the limit.
bool CheckStepLength(double seconds, const std::string& text, std::string& error);

// Longest `run SECONDS`, s (some 31.7 years of simulation time): longer runs
// would go on until killed while their trace fills the disk.
constexpr double kMaxRunSeconds = 1e9;

// "[shift+|rshift+|ctrl+|rctrl+]...NAME" with NAME A..Z, 0..9, F1..F12 or
// Esc, all ignoring letter case. Fills the key's scan code and the scan codes
// of the modifiers, in the order written.
bool ParseKey(const std::string& text, int& keyCode, std::vector<int>& modifiers, std::string& error);

// The name of a key's scan code as scripts write it ("G", "F12", "Esc");
// empty for a code that has none.
std::string KeyName(int keyCode);
// A key with its modifiers as a pilot reads it on the keyboard: "e" for the
// letter alone, "Shift+E", "Ctrl+F12", "Esc", "1"; "" for an unknown code.
std::string PilotKeyName(int keyCode, const std::vector<int>& modifiers);
// The host's text of a key event: the key code, after the codes of the
// modifiers held with it ("42+18"). False when it is not one.
bool ParseKeyEvent(const std::string& text, int& keyCode, std::vector<int>& modifiers);

// The thruster group names of the `thrust` command.
bool IsThrusterGroup(const std::string& name);

// Reads a whole script. Stops at the first bad line with its file and line.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<Command>& commands,
                 ScriptError& error);

// True for the `expect ...` commands, which report instead of act.
bool IsExpectation(Op op);

// The three numbers of a command from argument `first` on, as a vector.
sim::Vec3 VecArgs(const Command& c, size_t first);

}  // namespace app

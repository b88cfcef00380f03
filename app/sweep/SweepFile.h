// A sweep: the cases to run, read from a table (CSV with the header
// case,scenario,script,seed and one column per parameter) or generated from
// parameter ranges (a grid, Monte-Carlo draws or a Latin hypercube) with a
// base seed. docs/sweeps.md describes both files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct SweepCase {
    std::string name;
    std::string scenario;  // absolute; empty: the built-in default scenario
    std::string script;    // absolute; empty: none (the run's default 10 s)
    uint64_t seed = 1;
    std::vector<std::string> values;  // one per Sweep::parameters, as substituted
    int line = 0;                     // of the sweep file, where the case is defined
};

struct Sweep {
    std::string file;  // as the user named it
    std::string path;  // absolute
    std::vector<std::string> parameters;
    std::vector<SweepCase> cases;
    bool generated = false;
    uint64_t baseSeed = 0;  // of a generated sweep
};

// Reads a sweep file. False with "FILE:LINE: what was expected" on an error.
bool LoadSweep(const std::string& file, Sweep& sweep, std::string& error);
// The same for a file's text: `file` as the user named it, `path` absolute
// (the scenarios and scripts it names are found beside it).
bool ParseSweep(const std::string& text, const std::string& file, const std::string& path, Sweep& sweep,
                std::string& error);

// The case named `which`; a number that names no case is the case's place
// in the file, counting from 1 (as Slurm's array tasks do). Null when none.
const SweepCase* FindCase(const Sweep& sweep, const std::string& which);

// The text of a case's scenario or script with every ${NAME} replaced by the
// case's value: its parameters, ${case} and ${seed}. False with
// "FILE:LINE: ..." for a name the sweep does not define or an unclosed ${.
bool Substitute(const Sweep& sweep, const SweepCase& c, const std::string& text, const std::string& fileName,
                std::string& out, std::string& error);

}  // namespace app

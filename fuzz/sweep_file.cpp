// Sweep files, any text: a table or a generator is read or refused with a
// file and a line, and every case it gives substitutes a script naming its
// parameters (and one naming a name no sweep can define, which must be
// refused).
// The scenarios and scripts it names are looked for beside it in a folder
// of the harness's own holding one script, hop.ksim.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sweep/SweepFile.h"

namespace {

// Cases substituted per input: enough to reach every value of a grid row.
const size_t kCasesChecked = 64;

std::string Folder() {
    static std::string folder;
    if (folder.empty()) {
        char name[] = "/tmp/korvan-fuzz-sweep.XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        folder = name;
        FILE* f = std::fopen((folder + "/hop.ksim").c_str(), "w");
        if (f == nullptr) std::abort();
        std::fputs("run 1\n", f);
        std::fclose(f);
    }
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = Folder() + "/input.sweep";
    app::Sweep sweep;
    std::string error;
    if (!app::ParseSweep(text, "input.sweep", path, sweep, error)) {
        if (error.compare(0, 11, "input.sweep") != 0) std::abort();  // an error names the file
        return 0;
    }
    if (sweep.cases.empty()) std::abort();
    std::string script = "${case} ${seed}";
    for (const std::string& p : sweep.parameters) script += " ${" + p + "}";
    for (size_t i = 0; i < sweep.cases.size() && i < kCasesChecked; ++i) {
        const app::SweepCase& c = sweep.cases[i];
        if (c.values.size() != sweep.parameters.size()) std::abort();
        if (app::FindCase(sweep, c.name) != &c) std::abort();
        std::string out;
        if (!app::Substitute(sweep, c, script, "s.ksim", out, error)) std::abort();
        if (app::Substitute(sweep, c, "${no-such}", "s.ksim", out, error)) std::abort();
    }
    return 0;
}

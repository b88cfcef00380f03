// The module's lines of a KORVAN3 block (its mechanism states and its crew
// lines), any text: what loads must save, and what is saved must load again
// and save the same. The host's own lines and the block structure are held
// fixed here; the whole-scenario harness varies those.
#include <cctype>
#include <cstring>

#include "FuzzSupport.h"

namespace {

const char* const kHostKeywords[] = {"STATUS", "RPOS", "RVEL", "AROT", "VROT", "PRPLEVEL", "DOCKINFO"};
const char* const kStructure[] = {"END", "END_SHIPS", "BEGIN_SHIPS"};

std::string Trimmed(const std::string& line) {
    size_t b = 0, e = line.size();
    while (b < e && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(line[e - 1]))) --e;
    return line.substr(b, e - b);
}

bool HeldFixed(const std::string& line) {
    const std::string t = Trimmed(line);
    for (const char* s : kStructure) {
        if (t == s) return true;
    }
    if (t.find(':') != std::string::npos && t.find(' ') == std::string::npos) return true;  // a vessel line
    for (const char* k : kHostKeywords) {
        const size_t n = std::strlen(k);
        if (t.size() >= n && strncasecmp(t.c_str(), k, n) == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterRoot();
    std::string scenario = "GRAVITY 0\nBEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Flying\n  RPOS 0 100 0\n";
    for (const std::string& line : fuzz::Lines(fuzz::Text(data, size))) {
        if (!HeldFixed(line)) scenario += line + "\n";
    }
    scenario += "END\nEND_SHIPS\n";

    fuzz::CheckRoundTrip(scenario, 0);
    return 0;
}

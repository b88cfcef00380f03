// Reading the members of a vessel's saved crew lines.
#include "run/CrewLines.h"

#include <cstdlib>

namespace app {

namespace {
// Turns saved crew lines into rows: CrewAboard picks the lines with this keyword, ReadCrewLine
// splits each one, and rows whose pulse is above kDeadPulse are kept.
const char* const kCrewKeyword = "UMMUCREW";
const int kDeadPulse = 0;  // a crash sets every pulse aboard to it
}  // namespace

bool ReadCrewLine(const std::string& text, CrewRow& row) {
    const size_t first = text.find('-');
    size_t cut[3];
    size_t end = text.size();
    // The three numbers are cut off from the right, so a name may hold dashes itself:
    // "Pilot-Jean-Luc-41-70-82" gives the name Jean-Luc, age 41, pulse 70 and weight 82.
    for (int i = 2; i >= 0; --i) {
        const size_t dash = end == 0 ? std::string::npos : text.rfind('-', end - 1);
        if (dash == std::string::npos || dash <= first) return false;
        cut[i] = dash;
        end = dash;
    }
    row.function = text.substr(0, first);
    row.name = text.substr(first + 1, cut[0] - first - 1);
    for (char& c : row.name) {
        if (c == '_') c = ' ';
    }
    // atoi stops at the next dash, and gives 0 for a part without digits.
    row.age = std::atoi(text.c_str() + cut[0] + 1);
    row.pulse = std::atoi(text.c_str() + cut[1] + 1);
    row.weight = std::atoi(text.c_str() + cut[2] + 1);
    return true;
}

std::vector<CrewRow> CrewAboard(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<CrewRow> crew;
    for (const auto& [keyword, value] : lines) {
        CrewRow row;
        if (keyword == kCrewKeyword && ReadCrewLine(value, row) && row.pulse > kDeadPulse) crew.push_back(row);
    }
    return crew;
}

}  // namespace app

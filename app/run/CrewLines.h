// The crew a vessel saves: its "UMMUCREW" lines read back into members, as
// the cockpit lists them and `crew(VESSEL)` counts them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace app {

struct CrewRow {
    std::string function, name;
    int age = 0, pulse = 0, weight = 0;
};

// A crew line's member text: FUNCTION-NAME-AGE-PULSE-WEIGHT, blanks of the
// name written as "_". False for a text that is not one.
bool ReadCrewLine(const std::string& text, CrewRow& row);

// The living members among a vessel's saved lines (keyword, value), in
// order. A member killed in a crash is still written, with pulse 0, but the
// crew layer never takes such a line aboard again: it is not counted.
std::vector<CrewRow> CrewAboard(const std::vector<std::pair<std::string, std::string>>& lines);

}  // namespace app

// The crew in the vessel's scenario block: one "UMMUCREW" line per member,
// "<code>-<name>-<age>-<pulse>-<weight>" with "_" for every blank.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CrewInternal.h"
#include "CrewText.h"

namespace crew {
namespace {

const char* const kCrewKeyword = "UMMUCREW";
const size_t kKeywordLength = 8;
const size_t kMemberTextMax = 399;
// Characters read for each number of a member text.
const size_t kNumberFieldMax = 5;
// Holds of the values read back; the pulse must be alive (at least 1).
const int kReadAgeMin = 1, kReadAgeMax = 140;
const int kReadPulseMin = 1, kReadPulseMax = 180;
const int kReadWeightMin = 5, kReadWeightMax = 300;  // kg

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The number after the hyphen at `hyphen`: at most five characters, cut at
// the next hyphen, read like atoi.
int ReadNumberField(const char* hyphen) {
    char field[kNumberFieldMax + 1];
    CopyText(field, sizeof field, hyphen + 1, kNumberFieldMax);
    if (char* cut = strchr(field, '-')) *cut = '\0';
    return atoi(field);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Reads a member text into a cleared roster slot; false when it is malformed
// or a value is out of range.
bool ReadMemberText(const char* text, CrewMember& member) {
    if (text[0] != '-') {
        CopyText(member.functionCode, sizeof member.functionCode, text, kFunctionCodeMax);
        if (char* cut = strchr(member.functionCode, '-')) *cut = '\0';
    }
    const char* first = strchr(text, '-');
    if (first == nullptr) return false;
    CopyText(member.name, sizeof member.name, first + 1, kNameMax);
    if (char* cut = strchr(member.name, '-')) *cut = '\0';
    ReplaceChar(member.name, '_', ' ');
    SanitizeCrewName(member.name);
    if (member.name[0] == '\0') return false;

    const char* second = strchr(first + 1, '-');
    if (second == nullptr) return false;
    member.age = ReadNumberField(second);
    if (!InRange(member.age, kReadAgeMin, kReadAgeMax)) return false;
    const char* third = strchr(second + 1, '-');
    if (third == nullptr) return false;
    member.pulse = ReadNumberField(third);
    if (!InRange(member.pulse, kReadPulseMin, kReadPulseMax)) return false;
    const char* fourth = strchr(third + 1, '-');
    if (fourth == nullptr) return false;
    const int weight = ReadNumberField(fourth);
    if (!InRange(weight, kReadWeightMin, kReadWeightMax)) return false;
    member.weight = weight;
    return true;
}

}  // namespace
}  // namespace crew

int CrewManager::WriteCrewScenario(FILEHANDLE scn) const {
    using namespace crew;
    if (!IsReady(*this) || crewCount < 1 || scn == nullptr) return 0;
    for (int slot = 0; slot < crewCount; ++slot) {
        const CrewMember& member = roster[slot];
        char text[128];
        snprintf(text, sizeof text, "%s-%s-%i-%i-%i", member.functionCode, member.name, member.age, member.pulse,
                 static_cast<int>(member.weight));
        ReplaceChar(text, ' ', '_');
        oapiWriteScenario_string(scn, kCrewKeyword, text);
    }
    return 1;
}

int CrewManager::ReadCrewScenarioLine(const char* line) {
    using namespace crew;
    if (!IsReady(*this) || line == nullptr) return 0;
    if (loadMarker == -1) {
        // The scenario's crew replaces whatever the vessel held.
        ChangeCrewMass(*this, 0.0);
        memset(roster, 0, sizeof roster);
        loadMarker = 0;
        crewCount = 0;
        PublishFreeSeats(*this);
    }
    if (crewCount >= maxCrew) return 0;
    if (!StartsWithIgnoringCase(line, kCrewKeyword)) return 0;

    const char* start = line + kKeywordLength;
    while (IsBlank(*start)) ++start;
    char text[kMemberTextMax + 1];
    size_t length = 0;
    while (length < kMemberTextMax && start[length] != '\0' && !IsBlank(start[length])) {
        text[length] = start[length];
        ++length;
    }
    text[length] = '\0';

    CrewMember& member = roster[crewCount];
    memset(&member, 0, sizeof member);
    if (!ReadMemberText(text, member)) {
        memset(&member, 0, sizeof member);
        return 0;
    }
    ++loadMarker;
    ++crewCount;
    ChangeCrewMass(*this, crewMass + member.weight);
    PublishFreeSeats(*this);
    return 1;
}

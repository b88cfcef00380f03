// The crew in the vessel's scenario block: one "UMMUCREW" line per member,
// "<code>-<name>-<age>-<pulse>-<weight>" with "_" for every blank. Crew lines
// that the layer cannot take (not ready, no free seat, unreadable) are kept
// and written back unchanged, so that a later session finds its crew; only a
// member killed in a crash landing (pulse 0) is not restored.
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

enum class MemberText { kRead, kKilled, kUnreadable };

// Kind byte of a kept line.
const char kKeptCrewLine = 'C';

// Reads a member text into a cleared roster slot; false when it is malformed
// or a value is out of range.
bool ReadMemberFields(const char* text, CrewMember& member) {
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

MemberText ReadMemberText(const char* text, CrewMember& member) {
    if (ReadMemberFields(text, member)) return MemberText::kRead;
    // Read again as if alive: a member whose only fault is a pulse of 0 was
    // killed in a crash landing.
    if (member.pulse != 0) return MemberText::kUnreadable;
    char alive[kMemberTextMax + 1];
    CopyText(alive, sizeof alive, text, kMemberTextMax);
    char* pulse = strchr(alive, '-');
    if (pulse != nullptr) pulse = strchr(pulse + 1, '-');
    if (pulse != nullptr) pulse = strchr(pulse + 1, '-');
    if (pulse == nullptr || pulse[1] != '0' || pulse[2] != '-') return MemberText::kUnreadable;
    pulse[1] = '1';
    CrewMember probe;
    memset(&probe, 0, sizeof probe);
    return ReadMemberFields(alive, probe) ? MemberText::kKilled : MemberText::kUnreadable;
}

// Reads the member of a crew line's value (blanks before it skipped): its
// first word, cut to kMemberTextMax characters.
MemberText ReadCrewValue(const char* value, CrewMember& member) {
    memset(&member, 0, sizeof member);
    char text[kMemberTextMax + 1];
    size_t length = 0;
    while (length < kMemberTextMax && value[length] != '\0' && !IsBlank(value[length])) {
        text[length] = value[length];
        ++length;
    }
    text[length] = '\0';
    return ReadMemberText(text, member);
}

// Carries the kept members' weight in the vessel's empty mass, as
// ChangeCrewMass does for the crew aboard.
void ChangeKeptMass(CrewManager& crew, double newKeptMass) {
    if (crew.vesselHandle != nullptr) {
        const double emptyMass = oapiGetEmptyMass(crew.vesselHandle);
        oapiSetEmptyMass(crew.vesselHandle, (emptyMass - crew.keptMass) + newKeptMass);
    }
    crew.keptMass = newKeptMass;
}

// Appends one kept line; false when there is no room left for it.
bool KeepLine(CrewManager& crew, char kind, const char* text, size_t length) {
    const size_t used = static_cast<size_t>(crew.keptLinesUsed);
    if (used + length + 2 > sizeof crew.keptLines) return false;
    crew.keptLines[used] = kind;
    memcpy(crew.keptLines + used + 1, text, length);
    crew.keptLines[used + 1 + length] = '\0';
    crew.keptLinesUsed = static_cast<int>(used + length + 2);
    return true;
}

}  // namespace

bool IsKilledMemberValueForTesting(const char* value) {
    if (value == nullptr) return false;
    while (IsBlank(*value)) ++value;
    CrewMember member;
    return ReadCrewValue(value, member) == MemberText::kKilled;
}

}  // namespace crew

int CrewManager::WriteCrewScenario(FILEHANDLE scn) const {
    using namespace crew;
    if (scn == nullptr) return 0;
    const int members = IsReady(*this) ? crewCount : 0;
    for (int slot = 0; slot < members; ++slot) {
        const CrewMember& member = roster[slot];
        char text[128];
        snprintf(text, sizeof text, "%s-%s-%i-%i-%i", member.functionCode, member.name, member.age, member.pulse,
                 static_cast<int>(member.weight));
        ReplaceChar(text, ' ', '_');
        oapiWriteScenario_string(scn, kCrewKeyword, text);
    }
    const int used = keptLinesUsed > 0 && keptLinesUsed <= kKeptLinesSize ? keptLinesUsed : 0;
    for (int at = 0; at < used;) {
        const char* text = keptLines + at + 1;
        if (keptLines[at] == kKeptCrewLine) oapiWriteScenario_string(scn, kCrewKeyword, text);
        at += 2 + static_cast<int>(strlen(text));
    }
    return members > 0 || used > 0 ? 1 : 0;
}

int CrewManager::ReadCrewScenarioLine(const char* line) {
    using namespace crew;
    if (line == nullptr) return 0;
    const bool ready = IsReady(*this);
    if (ready && loadMarker == -1) {
        // The scenario's crew replaces whatever the vessel held.
        ChangeCrewMass(*this, 0.0);
        ChangeKeptMass(*this, 0.0);
        keptLinesUsed = 0;
        memset(roster, 0, sizeof roster);
        loadMarker = 0;
        crewCount = 0;
        PublishFreeSeats(*this);
    }
    if (!StartsWithIgnoringCase(line, kCrewKeyword)) return 0;

    const char* start = line + kKeywordLength;
    while (IsBlank(*start)) ++start;
    size_t whole = strlen(start);
    while (whole > 0 && IsBlank(start[whole - 1])) --whole;
    CrewMember read;
    const MemberText result = ReadCrewValue(start, read);
    // A member killed in a crash landing is not restored; the line is taken
    // here so that nobody else keeps it and writes it back elsewhere.
    if (result == MemberText::kKilled) return 1;
    if (result == MemberText::kRead && ready && crewCount < maxCrew) {
        roster[crewCount] = read;
        ++loadMarker;
        ++crewCount;
        ChangeCrewMass(*this, crewMass + read.weight);
        PublishFreeSeats(*this);
        return 1;
    }
    // Not ready, no seat, or unreadable: kept as it was, aboard by weight
    // where the weight can be read.
    if (!KeepLine(*this, kKeptCrewLine, start, whole)) return 0;
    if (result == MemberText::kRead) ChangeKeptMass(*this, keptMass + read.weight);
    return 1;
}

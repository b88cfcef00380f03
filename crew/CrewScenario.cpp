// The crew in the vessel's scenario block: one "UMMUCREW" line per member,
// "<code>-<name>-<age>-<pulse>-<weight>" with "_" for every blank. Crew lines
// that the layer cannot take (not ready, no free seat, unreadable) are kept
// and written back unchanged, so that a later session finds its crew; only a
// member killed in a crash landing (pulse 0) is not restored.
//
// A transfer this craft sent whose receiver has not yet taken the member in
// is saved as one "UMMUTRANSFER <receiver> <member text>" line, the receiver
// written as in the transfer vessel's name; reading it holds the record again
// for the receiver. A receiver whose name has blanks is named again, as it
// is, at the end of the line ("UMMUTRANSFER R_0 -Ann-30-70-70 R 0"): "R 0"
// and "R_0" name the same transfer vessel. A dead member's transfer keeps
// its pulse of 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CrewInternal.h"
#include "CrewText.h"
#include "KeptLinesStore.h"

namespace crew {
namespace {

const char* const kCrewKeyword = "UMMUCREW";
const size_t kKeywordLength = 8;
const char kTransferKeyword[] = "UMMUTRANSFER";
const size_t kMemberTextMax = 399;
// Characters read for each number of a member text.
const size_t kNumberFieldMax = 5;

// Holds of the values a member text may give: ages in years, weights in kg.
struct MemberLimits {
    int ageMin, ageMax, pulseMin, pulseMax, weightMin, weightMax;
};
// A crew line's member must be alive (a pulse of at least 1).
const MemberLimits kCrewLineLimits = {1, 140, 1, 180, 5, 300};
// A transfer's record holds what a hand-over carries: what the roster held,
// pulse 0 included.
const MemberLimits kTransferLimits = {0, 140, 0, 180, 5, 300};
// The hand-over value of a record read back: the crew layer's own.
const int kRestoredValue = 100;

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

// Kind bytes of kept lines.
const char kKeptCrewLine = 'C';
const char kKeptTransferLine = 'T';      // a transfer line that could not be held
const char kHeldTransferLine = 'R';      // a transfer line whose record is held

// Reads a member text into a cleared roster slot; false when it is malformed
// or a value is out of range.
bool ReadMemberFields(const char* text, CrewMember& member, const MemberLimits& limits = kCrewLineLimits) {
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
    if (!InRange(member.age, limits.ageMin, limits.ageMax)) return false;
    const char* third = strchr(second + 1, '-');
    if (third == nullptr) return false;
    member.pulse = ReadNumberField(third);
    if (!InRange(member.pulse, limits.pulseMin, limits.pulseMax)) return false;
    const char* fourth = strchr(third + 1, '-');
    if (fourth == nullptr) return false;
    const int weight = ReadNumberField(fourth);
    if (!InRange(weight, limits.weightMin, limits.weightMax)) return false;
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

// The value of a line after its keyword: blanks skipped at both ends.
const char* TrimmedValue(const char* afterKeyword, size_t& length) {
    while (IsBlank(*afterKeyword)) ++afterKeyword;
    length = strlen(afterKeyword);
    while (length > 0 && IsBlank(afterKeyword[length - 1])) --length;
    return afterKeyword;
}

// The next word of a value, at most `size` - 1 characters; false when there
// is none or it is longer.
bool NextWord(const char*& text, char* word, size_t size) {
    while (IsBlank(*text)) ++text;
    size_t length = 0;
    while (text[length] != '\0' && !IsBlank(text[length])) ++length;
    if (length == 0 || length >= size) return false;
    memcpy(word, text, length);
    word[length] = '\0';
    text += length;
    return true;
}

// The receiver's own name at the end of a transfer line (blanks around it
// dropped) into receiverName, "" when the line ends after the member text.
// False when it is too long or is not the receiver the vessel's name gives.
bool ReadReceiverName(const char* rest, const char* published, char (&receiverName)[kCrewVesselNameSize]) {
    while (IsBlank(*rest)) ++rest;
    size_t length = strlen(rest);
    while (length > 0 && IsBlank(rest[length - 1])) --length;
    if (length >= sizeof receiverName) return false;
    memcpy(receiverName, rest, length);
    receiverName[length] = '\0';
    char blanked[kCrewVesselNameSize];
    memcpy(blanked, receiverName, sizeof blanked);
    ReplaceChar(blanked, ' ', '_');
    return length == 0 || strcmp(blanked, published) == 0;
}

// A transfer record's value: the receiver as the transfer vessel names it,
// the member text and, when the line gives it, the receiver's own name.
// False, with nothing held, when it does not read.
bool ReadTransferValue(const char* value, char (&vesselName)[kCrewVesselNameSize],
                       char (&receiverName)[kCrewVesselNameSize], HandoverRecord& record) {
    char receiver[kCrewVesselNameSize];
    char memberText[kMemberTextMax + 1];
    const size_t receiverMax = kCrewVesselNameSize - 1 - kVesselPrefixLength;
    if (!NextWord(value, receiver, receiverMax + 1) || !NextWord(value, memberText, sizeof memberText)) return false;
    if (!ReadReceiverName(value, receiver, receiverName)) return false;
    CrewMember member;
    memset(&member, 0, sizeof member);
    if (!ReadMemberFields(memberText, member, kTransferLimits)) return false;
    // Both fit: the receiver was read within its limit, a function code has
    // at most 4 characters and a name at most 25.
    snprintf(vesselName, sizeof vesselName, "%s%.33s", kTransferPrefix, receiver);
    char recordName[kHandoverTextSize];
    if (member.functionCode[0] != '\0') {
        snprintf(recordName, sizeof recordName, "%s%.4s-%.25s", kCrewVesselPrefix, member.functionCode, member.name);
    } else {
        snprintf(recordName, sizeof recordName, "%s%.25s", kCrewVesselPrefix, member.name);
    }
    memset(&record, 0, sizeof record);
    CopyPadded(record.name, recordName, kHandoverTextSize);
    record.age = member.age;
    record.pulse = member.pulse;
    record.value = kRestoredValue;
    record.weight = static_cast<int32_t>(member.weight);
    return true;
}

// The value of a held record's line; false when the record names no member.
bool WriteTransferValue(const PendingTransfer& entry, char* value, size_t size) {
    if (!StartsWith(entry.record.name, kCrewVesselPrefix)) return false;
    char memberText[kHandoverTextSize];
    CopyText(memberText, sizeof memberText, entry.record.name + kVesselPrefixLength, sizeof memberText - 1);
    const char* name = memberText;
    const char* functionCode = "";
    if (char* hyphen = strchr(memberText, '-')) {
        *hyphen = '\0';
        functionCode = memberText;
        name = hyphen + 1;
    }
    if (name[0] == '\0') return false;
    char text[kMemberTextMax + 1];
    snprintf(text, sizeof text, "%s-%s-%i-%i-%i", functionCode, name, static_cast<int>(entry.record.age),
             static_cast<int>(entry.record.pulse), static_cast<int>(entry.record.weight));
    ReplaceChar(text, ' ', '_');
    const char* published = entry.vesselName + kVesselPrefixLength;
    if (entry.receiverName[0] != '\0' && strcmp(entry.receiverName, published) != 0) {
        snprintf(value, size, "%s %s %s", published, text, entry.receiverName);
    } else {
        snprintf(value, size, "%s %s", published, text);
    }
    return true;
}

// True while the record a held transfer line gave is still held: the
// receiver has not taken the member in, and no new transfer took its place.
bool StillHeld(const CrewManager& crew, const char* value) {
    char vesselName[kCrewVesselNameSize];
    char receiverName[kCrewVesselNameSize];
    HandoverRecord record;
    return crew.vesselHandle != nullptr && ReadTransferValue(value, vesselName, receiverName, record) &&
           HeldFromLine(vesselName, crew.vesselHandle, record) != nullptr;
}

// Writes the records of the transfers this craft sent in this session that
// still wait for their receiver (those read from its block are written back
// with its kept lines). The records of a craft that is gone are taken over
// by the craft that saves first, so that they are saved once and not lost.
int WriteTransferRecords(const CrewManager& crew, FILEHANDLE scn) {
    if (crew.vesselHandle == nullptr) return 0;
    int written = 0;
    for (PendingTransfer& entry : Module().pendingTransfers) {
        if (entry.vesselName[0] == '\0' || entry.fromLine) continue;
        if (oapiGetObjectByName(entry.vesselName) == nullptr) continue;
        if (entry.sender == nullptr) entry.sender = crew.vesselHandle;
        if (entry.sender != crew.vesselHandle) continue;
        char value[kMemberTextMax + 2 * kCrewVesselNameSize + 3];
        if (!WriteTransferValue(entry, value, sizeof value)) continue;
        oapiWriteScenario_string(scn, kTransferKeyword, value);
        ++written;
    }
    return written;
}

// A member's text as the craft writes it in its crew line.
void WriteMemberText(const CrewMember& member, char* text, size_t size) {
    snprintf(text, size, "%s-%s-%i-%i-%i", member.functionCode, member.name, member.age, member.pulse,
             static_cast<int>(member.weight));
    ReplaceChar(text, ' ', '_');
}

}  // namespace

}  // namespace crew

int CrewManager::KillCrewInCrash() {
    using namespace crew;
    int killed = 0;
    const int members = IsReady(*this) ? crewCount : 0;
    for (int slot = 0; slot < members; ++slot) {
        roster[slot].pulse = 0;
        ++killed;
    }
    // The kept members are aboard by their weight: each readable crew line
    // is kept again as the line of a dead member, which a later load drops
    // as it drops the others. The lines change only when all of them could
    // be kept again.
    KeptLines after = {nullptr, 0, 0};
    int keptKilled = 0;
    bool whole = true;
    size_t at = 0;
    char kind = 0;
    while (const char* text = NextKeptLine(keptLines, at, kind)) {
        CrewMember member;
        char dead[kMemberTextMax + 1];
        if (kind == kKeptCrewLine && ReadCrewValue(text, member) == MemberText::kRead) {
            member.pulse = 0;
            WriteMemberText(member, dead, sizeof dead);
            text = dead;
            ++keptKilled;
        }
        if (!KeepLine(after, kind, text, strlen(text))) whole = false;
    }
    if (whole && keptKilled > 0) {
        FreeKeptLines(keptLines);
        keptLines = after;
        return killed + keptKilled;
    }
    FreeKeptLines(after);
    return killed;
}

int CrewManager::WriteCrewScenario(FILEHANDLE scn) {
    using namespace crew;
    if (scn == nullptr) return 0;
    const int members = IsReady(*this) ? crewCount : 0;
    for (int slot = 0; slot < members; ++slot) {
        char text[128];
        WriteMemberText(roster[slot], text, sizeof text);
        oapiWriteScenario_string(scn, kCrewKeyword, text);
    }
    int kept = 0;
    size_t at = 0;
    char kind = 0;
    while (const char* text = NextKeptLine(keptLines, at, kind)) {
        if (kind == kHeldTransferLine && !StillHeld(*this, text)) continue;
        oapiWriteScenario_string(scn, kind == kKeptCrewLine ? kCrewKeyword : kTransferKeyword, text);
        ++kept;
    }
    const int transfers = WriteTransferRecords(*this, scn);
    return members > 0 || kept > 0 || transfers > 0 ? 1 : 0;
}

int CrewManager::ReadCrewScenarioLine(const char* line) {
    using namespace crew;
    if (line == nullptr) return 0;
    const bool ready = IsReady(*this);
    if (ready && loadMarker == -1) {
        // The scenario's crew replaces whatever the vessel held.
        ChangeCrewMass(*this, 0.0);
        ChangeKeptMass(*this, 0.0);
        ForgetKeptLines(keptLines);
        memset(roster, 0, sizeof roster);
        loadMarker = 0;
        crewCount = 0;
        PublishFreeSeats(*this);
    }
    if (StartsWithIgnoringCase(line, kTransferKeyword) &&
        (IsBlank(line[sizeof kTransferKeyword - 1]) || line[sizeof kTransferKeyword - 1] == '\0')) {
        size_t whole = 0;
        const char* value = TrimmedValue(line + sizeof kTransferKeyword - 1, whole);
        char vesselName[kCrewVesselNameSize];
        char receiverName[kCrewVesselNameSize];
        HandoverRecord record;
        // Held again whether or not this craft's crew layer is ready: the
        // receiver is another craft. The line is written back as read, in
        // its place, until the receiver takes the member in; one that cannot
        // be held is kept as read for good.
        PendingTransfer* held = nullptr;
        if (vesselHandle != nullptr && ReadTransferValue(value, vesselName, receiverName, record)) {
            held = RestorePendingTransfer(vesselName, vesselHandle, receiverName, record);
        }
        if (held == nullptr) return KeepLine(keptLines, kKeptTransferLine, value, whole) ? 1 : 0;
        held->fromLine = KeepLine(keptLines, kHeldTransferLine, value, whole);
        return 1;
    }
    if (!StartsWithIgnoringCase(line, kCrewKeyword)) return 0;

    size_t whole = 0;
    const char* start = TrimmedValue(line + kKeywordLength, whole);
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
    if (!KeepLine(keptLines, kKeptCrewLine, start, whole)) return 0;
    if (result == MemberText::kRead) ChangeKeptMass(*this, keptMass + read.weight);
    return 1;
}

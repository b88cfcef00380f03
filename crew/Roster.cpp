// The roster aboard: adding, removing and looking members up. Every change
// carries the crew's weight in the vessel's empty mass and republishes the
// free seats through the airlock port.
#include <cstring>

#include "CrewInternal.h"
#include "CrewText.h"

namespace crew {
namespace {

// Holds of a member's values in the roster. A pulse of 0 marks a member
// killed in a crash landing, whose crew line is not read back: it stays 0
// through EVA, return and transfer. A member added new (AddCrewMember) is
// alive, with a pulse of at least 1.
const int kAgeMin = 1, kAgeMax = 140;        // years
const int kPulseMin = 0, kPulseMax = 180;
const int kAddedPulseMin = 1;
const int kWeightMin = 5, kWeightMax = 300;  // kg
// After a crash landing the vessel sets pulses through SetPulseBySlot.
const int kSetPulseMax = 130;

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

bool ValidSlot(const CrewManager& crew, int slot) { return slot >= 0 && slot < crew.crewCount; }

}  // namespace

void ChangeCrewMass(CrewManager& crew, double newCrewMass) {
    const double emptyMass = oapiGetEmptyMass(crew.vesselHandle);
    oapiSetEmptyMass(crew.vesselHandle, (emptyMass - crew.crewMass) + newCrewMass);
    crew.crewMass = newCrewMass;
}

void PublishFreeSeats(CrewManager& crew) {
    AirlockPort* port = OwnPort(crew);
    if (port == nullptr) return;
    port->SetFreeSeats(crew.maxCrew - crew.crewCount);
    port->SetReservedValue(0);
}

void RemoveMemberSlot(CrewManager& crew, int slot) {
    ChangeCrewMass(crew, crew.crewMass - crew.roster[slot].weight);
    const int last = crew.crewCount - 1;
    if (slot != last) {
        // The last member takes the freed slot; the last slot keeps its old copy.
        CrewMember& freed = crew.roster[slot];
        const CrewMember& moved = crew.roster[last];
        memcpy(freed.name, moved.name, sizeof freed.name);
        memcpy(freed.functionCode, moved.functionCode, sizeof freed.functionCode);
        freed.age = moved.age;
        freed.pulse = moved.pulse;
        freed.weight = moved.weight;
    }
    --crew.crewCount;
    crew.lastArrivedSlot = -1;
    PublishFreeSeats(crew);
}

int AdmitMember(CrewManager& crew, const char* name, int age, int pulse, int weight, const char* functionCode) {
    if (!IsReady(crew) || crew.crewCount >= crew.maxCrew || name == nullptr || crew.crewCount >= kMaxRosterSlots) {
        return 0;
    }
    // Only a member whose crew line reads back is stored: a name, and a
    // function code without the line's separator.
    if (name[0] == '\0') return 0;
    CrewMember& member = crew.roster[crew.crewCount];
    CopyText(member.name, sizeof member.name, name, kNameMax);
    SanitizeCrewName(member.name);
    CopyFunctionCode(member.functionCode, sizeof member.functionCode, functionCode, kFunctionCodeMax);
    member.age = Clamp(age, kAgeMin, kAgeMax);
    member.pulse = Clamp(pulse, kPulseMin, kPulseMax);
    member.weight = Clamp(weight, kWeightMin, kWeightMax);
    ChangeCrewMass(crew, crew.crewMass + member.weight);
    ++crew.crewCount;
    PublishFreeSeats(crew);
    return 1;
}

int FindMemberSlot(const CrewManager& crew, const char* name) {
    if (name == nullptr || strlen(name) > static_cast<size_t>(kQueryNameMax)) return -1;
    for (int slot = 0; slot < crew.crewCount; ++slot) {
        if (EqualsIgnoringCase(crew.roster[slot].name, name)) return slot;
    }
    return -1;
}

}  // namespace crew

void SanitizeCrewName(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) {
        if (!crew::IsAsciiLetterOrDigit(*text)) *text = ' ';
    }
}

int CrewManager::AddCrewMember(const char* name, int age, int pulse, int weight, const char* functionCode) {
    using namespace crew;
    return AdmitMember(*this, name, age, pulse < kAddedPulseMin ? kAddedPulseMin : pulse, weight, functionCode);
}

int CrewManager::RemoveCrewMember(const char* name) {
    using namespace crew;
    if (name == nullptr || !IsReady(*this) || crewCount < 1) return 0;
    const int slot = FindMemberSlot(*this, name);
    if (slot < 0) return 0;
    RemoveMemberSlot(*this, slot);
    return 1;
}

int CrewManager::GetCrewCount() const { return crew::IsReady(*this) ? crewCount : 0; }

const char* CrewManager::GetNameBySlot(int slot) const {
    if (!crew::IsReady(*this) || !crew::ValidSlot(*this, slot)) return emptyText;
    return roster[slot].name;
}

int CrewManager::GetAgeBySlot(int slot) const {
    if (!crew::IsReady(*this) || !crew::ValidSlot(*this, slot)) return -1;
    return roster[slot].age;
}

const char* CrewManager::GetFunctionBySlot(int slot) const {
    if (!crew::IsReady(*this) || !crew::ValidSlot(*this, slot)) return emptyText;
    return roster[slot].functionCode;
}

int CrewManager::SetPulseBySlot(int slot, int pulse) {
    if (!crew::IsReady(*this) || !crew::ValidSlot(*this, slot)) return -1;
    roster[slot].pulse = crew::Clamp(pulse, 0, crew::kSetPulseMax);
    return 1;
}

int CrewManager::GetAgeByName(const char* name) const {
    if (!crew::IsReady(*this)) return -1;
    const int slot = crew::FindMemberSlot(*this, name);
    return slot >= 0 ? roster[slot].age : -1;
}

const char* CrewManager::GetFunctionByName(const char* name) const {
    if (name == nullptr || !crew::IsReady(*this)) return nullptr;
    const int slot = crew::FindMemberSlot(*this, name);
    return slot >= 0 ? roster[slot].functionCode : emptyText;
}

const char* CrewManager::GetLastLeftName() const { return lastLeftName; }

const char* CrewManager::GetLastArrivedName() const { return lastArrivedName; }

int CrewManager::GetLastArrivedSlot() const { return lastArrivedSlot; }

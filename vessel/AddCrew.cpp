// Add-crew input sequence: three input boxes (name, age, function), one per
// frame, then the new member goes to the crew layer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Korvan3.h"

namespace {

// Stages of addCrewStep.
enum AddCrewStage : uint8_t {
    kIdle = 0,
    kNameDue = 1,
    kNameOpen = 2,
    kAgeDue = 3,
    kAgeOpen = 4,
    kFunctionDue = 5,
    kFunctionOpen = 6,
    kMemberDue = 7,
};

const char kNameTitle[] = "Enter new crew's name (or escape)";
const char kAgeTitle[] = "Enter crew's age";
const char kFunctionTitle[] = "Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)";
const int kBoxWidth = 30;  // visible characters

// Accepted answer length, characters.
const size_t kMinAnswer = 2;
const size_t kMaxAnswer = 38;

// The new member: age held to these years; pulse and weight fixed.
const long kMinAge = 5;
const long kMaxAge = 100;
const int kNewPulse = 70;
const int kNewWeight = 70;  // kg

// Copies an answer (at most kMaxAnswer characters) into a 40-character field.
void StoreAnswer(char (&field)[40], const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

// The input box's user data is the vessel object; a box answered after its
// vessel is gone finds no such vessel and changes nothing.
KORVAN3* LiveVessel(void* usrdata) {
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        VESSEL* vessel = oapiGetVesselInterface(oapiGetVesselByIndex(i));
        if (vessel && vessel == usrdata) return dynamic_cast<KORVAN3*>(vessel);
    }
    return nullptr;
}

}  // namespace

void KORVAN3::AdvanceAddCrewInput(bool restart) {
    if (!restart && addCrewStep == kIdle) return;  // nearly every frame
    if (restart) {
        std::memset(addCrewName, 0, sizeof addCrewName);
        std::memset(addCrewAge, 0, sizeof addCrewAge);
        std::memset(addCrewFunction, 0, sizeof addCrewFunction);
        addCrewStep = kNameDue;  // the first box opens in the next frame
        return;
    }
    VESSEL* self = this;
    switch (addCrewStep) {
    case kNameDue:
        addCrewStep = kNameOpen;
        oapiOpenInputBox(kNameTitle, AcceptAddCrewAnswer, nullptr, kBoxWidth, self);
        break;
    case kAgeDue:
        addCrewStep = kAgeOpen;
        oapiOpenInputBox(kAgeTitle, AcceptAddCrewAnswer, nullptr, kBoxWidth, self);
        break;
    case kFunctionDue:
        addCrewStep = kFunctionOpen;
        oapiOpenInputBox(kFunctionTitle, AcceptAddCrewAnswer, nullptr, kBoxWidth, self);
        break;
    case kMemberDue: {
        addCrewStep = kIdle;
        long age = std::strtol(addCrewAge, nullptr, 10);  // 0 when no number
        if (age < kMinAge) age = kMinAge;
        if (age > kMaxAge) age = kMaxAge;
        if (crew.AddCrewMember(addCrewName, static_cast<int>(age), kNewPulse, kNewWeight, addCrewFunction) == 1) {
            ShowMessage("Crew \"%s\" aged %i added to vessel", addCrewName, static_cast<int>(age));
        } else {
            ShowMessage("ERROR: Crew not added (vessel full?)");
        }
        break;
    }
    default:
        break;  // idle, or waiting for an answer
    }
}

bool KORVAN3::AcceptAddCrewAnswer(void*, char* str, void* usrdata) {
    if (!str) return false;
    const size_t length = std::strlen(str);
    if (length < kMinAnswer || length > kMaxAnswer) return false;
    KORVAN3* vessel = LiveVessel(usrdata);
    if (!vessel) return true;
    switch (vessel->addCrewStep) {
    case kNameOpen:
        StoreAnswer(vessel->addCrewName, str);
        vessel->addCrewStep = kAgeDue;
        break;
    case kAgeOpen:
        StoreAnswer(vessel->addCrewAge, str);
        vessel->addCrewStep = kFunctionDue;
        break;
    case kFunctionOpen:
        StoreAnswer(vessel->addCrewFunction, str);
        vessel->addCrewStep = kMemberDue;
        break;
    default:
        break;
    }
    return true;
}

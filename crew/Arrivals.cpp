// Members coming aboard: crew vessels flown into the open airlock box and
// transfer vessels addressed to this craft. The scan looks at every vessel
// that may be one of them (the arrival candidates), so it runs at most every
// 0.25 s of simulation time and only while the door is open.
#include <cmath>
#include <cstring>

#include "CrewInternal.h"
#include "CrewResults.h"
#include "CrewText.h"
#include "Platform.h"

namespace crew {
namespace {

const int kObjectNameMax = 94;
// The name a member comes aboard under when no record of her transfer is
// left anywhere (a save made before records were kept, or edited by hand):
// her age, pulse and weight are what her transfer vessel carries. Taking
// her in frees the receiver's airlock for the transfers after her.
const char kUnnamedMember[] = "UMmu_Unnamed";
const size_t kArrivalNameMax = 39;
const size_t kOwnNameSize = 256;

// Keeps a name in arrivalName, zero-padded, with "_" turned back into blanks.
void SetArrivalName(char (&arrivalName)[kArrivalNameSize], const char* name, bool underscoresToBlanks) {
    CopyPadded(arrivalName, "", kArrivalNameSize);
    CopyText(arrivalName, sizeof arrivalName, name, kArrivalNameMax);
    if (underscoresToBlanks) ReplaceChar(arrivalName, '_', ' ');
}

bool StrictlyInside(const float (&box)[6], const VECTOR3& d) {
    return box[kZMin] < d.z && d.z < box[kZMax] && box[kYMin] < d.y && d.y < box[kYMax] && box[kXMin] < d.x &&
           d.x < box[kXMax];
}

// The "U-Mm" point a crew or transfer vessel carries as its last parent
// point, or null.
ATTACHMENTHANDLE MemberPoint(const VESSEL& vessel, DWORD parents) {
    const ATTACHMENTHANDLE last = parents > 0 ? vessel.GetAttachmentHandle(true, parents - 1) : nullptr;
    return last != nullptr && IsCrewPointId(vessel.GetAttachmentId(last)) ? last : nullptr;
}

}  // namespace

bool CarriedMemberOf(const VESSEL& vessel, CarriedMember& carried) {
    // The sender adds the point last; should the crew vessel's class add
    // points of its own later, the member is still found.
    ATTACHMENTHANDLE point = nullptr;
    for (DWORD i = vessel.AttachmentCount(true); i > 0 && point == nullptr; --i) {
        const ATTACHMENTHANDLE candidate = vessel.GetAttachmentHandle(true, i - 1);
        if (candidate != nullptr && IsCrewPointId(vessel.GetAttachmentId(candidate))) point = candidate;
    }
    if (point == nullptr) return false;
    VECTOR3 numbers, dir, rot;
    vessel.GetAttachmentParams(point, numbers, dir, rot);
    carried.age = TruncateToInt(numbers.x);
    carried.pulse = TruncateToInt(numbers.y);
    carried.weight = TruncateToInt(numbers.z);
    return true;
}

bool SameRecord(const HandoverRecord& a, const HandoverRecord& b) {
    return strncmp(a.name, b.name, kHandoverTextSize) == 0 && a.age == b.age && a.pulse == b.pulse &&
           a.weight == b.weight;
}

bool IsFileRecordFor(const CarriedMember& carried, const HandoverRecord& inFile) {
    return StartsWith(inFile.name, kCrewVesselPrefix) && inFile.age == carried.age &&
           inFile.pulse == carried.pulse && inFile.weight == carried.weight && !IsHeldRecord(inFile);
}

bool SplitArrivalName(const AirlockPort& port, char (&functionCode)[kArrivalNameSize], char (&name)[kNameMax + 1]) {
    char memberText[kArrivalNameSize] = {};
    port.CopyArrivalName(memberText, static_cast<int>(sizeof memberText) - 1);
    functionCode[0] = '\0';
    if (char* hyphen = strchr(memberText, '-')) {
        *hyphen = '\0';
        CopyText(functionCode, sizeof functionCode, memberText, sizeof functionCode - 1);
        CopyText(name, sizeof name, hyphen + 1, kNameMax);
    } else {
        CopyText(name, sizeof name, memberText, kNameMax);
    }
    // A member without a name could never be read back from the scenario.
    return name[0] != '\0';
}

// The member a transfer vessel addressed to us carries: the record this
// module holds for it, else the hand-over file of a transfer from another
// module. A record is taken only when it matches all the vessel carries, and
// a file record only when no transfer of ours holds it. A transfer vessel
// whose blanked name fits two craft ("R 0" and "R_0") is for the receiver its
// record names, or, without one, for the craft of exactly that name. With no
// record anywhere the member comes aboard unnamed, as her vessel carries
// her. A vessel without its "U-Mm" point is not taken (its sender kept the
// member); the scan then goes on.
bool AirlockPort::TakeTransfer(const char* vesselName, const VESSEL& vessel) {
    CarriedMember carried;
    if (!CarriedMemberOf(vessel, carried)) return false;
    const char* ownName = ownVessel->GetName();
    const char* publishedName = vesselName + kVesselPrefixLength;
    PendingTransfer* held = FindPendingTransfer(vesselName, carried);
    if (held != nullptr && !IsReceiverOf(*held, ownName, publishedName)) return false;
    if (held == nullptr && !IsAddressedByName(ownName, publishedName)) return false;
    HandoverRecord fromFile;
    const bool fileRead = ReadHandoverFile(kTransferHandoverFile, fromFile);
    HandoverRecord unnamed;
    const HandoverRecord* record = nullptr;
    if (held != nullptr) {
        record = &held->record;
    } else if (fileRead && IsFileRecordFor(carried, fromFile)) {
        record = &fromFile;
    }
    if (record != nullptr) {
        SetArrivalName(arrivalName, record->name, false);
        char functionCode[kArrivalNameSize];
        char name[kNameMax + 1];
        // A record that names nobody is no record of her.
        if (!StartsWith(record->name, kCrewVesselPrefix) || !SplitArrivalName(*this, functionCode, name)) {
            record = nullptr;
        }
    }
    if (record == nullptr) {
        memset(&unnamed, 0, sizeof unnamed);
        CopyPadded(unnamed.name, kUnnamedMember, kHandoverTextSize);
        unnamed.age = carried.age;
        unnamed.pulse = carried.pulse;
        unnamed.weight = carried.weight;
        SetArrivalName(arrivalName, unnamed.name, false);
        record = &unnamed;
    }

    Module().handover = *record;
    arrivalAge = record->age;
    arrivalPulse = record->pulse;
    arrivalWeight = record->weight;
    // The file is another transfer's once it holds another member.
    if (fileRead && SameRecord(fromFile, *record)) platform::RemoveFile(kTransferHandoverFile);
    if (held != nullptr) held->vesselName[0] = '\0';
    return true;
}

// The scan's view of its own vessel, read once per scan.
struct ScanPlace {
    VECTOR3 global;  // own place, global frame
    VECTOR3 local;   // the same in the own frame
    double reach2;   // m²: a vessel farther away than this root cannot be in the box
    char name[kOwnNameSize];  // own name with "_" for every blank, as a sender writes it
};

namespace {

// Global2Local turns a global point into the own frame by a rotation and a
// shift, so a vessel's offset from us is as long in the own frame as in the
// global one, up to rounding. Nothing farther away than twice the box's
// farthest corner plus a metre can be inside the box: a margin far above
// the rounding of the two conversions at any distance from the origin, so
// that the test only saves the conversion of vessels the box test would
// turn away. A bound that is not a number keeps every vessel out of the box
// either way; an infinite one lets every vessel through to the box test.
double Reach2(const float (&box)[6]) {
    const auto farther = [](float a, float b) {
        const double fa = fabs(static_cast<double>(a)), fb = fabs(static_cast<double>(b));
        return fa > fb ? fa : fb;
    };
    const double x = farther(box[kXMin], box[kXMax]);
    const double y = farther(box[kYMin], box[kYMax]);
    const double z = farther(box[kZMin], box[kZMax]);
    const double reach = 2.0 * sqrt(x * x + y * y + z * z) + 1.0;
    return reach * reach;
}

}  // namespace

int AirlockPort::Scan() {
    pendingArrival = nullptr;
    // The own place and name do not change during the scan.
    ScanPlace place;
    oapiGetGlobalPos(ownHandle, &place.global);
    ownVessel->Global2Local(place.global, place.local);
    place.reach2 = Reach2(airlockBox);
    CopyText(place.name, sizeof place.name, ownVessel->GetName(), sizeof place.name - 1);
    ReplaceChar(place.name, ' ', '_');

    // The vessels in the order of the host's list: the candidates, then
    // every vessel from walkFrom on (none unless the list is full, or
    // all of them when the list turns out not to match the host's).
    const ArrivalCandidates& list = CurrentArrivalCandidates();
    DWORD walkFrom = list.walkFrom;
    for (int k = 0; k < list.count; ++k) {
        const int found = VisitForArrival(list.entries[k].index, list.entries[k].handle, place);
        if (found == kVisitStale) {
            ForgetArrivalCandidates();
            walkFrom = 0;
            break;
        }
        if (found != kVisitNext) return found;
    }
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = walkFrom; i < count; ++i) {
        const int found = VisitForArrival(i, nullptr, place);
        if (found != kVisitNext) return found;
    }
    return kScanNothing;
}

int AirlockPort::VisitForArrival(DWORD index, OBJHANDLE expected, const ScanPlace& place) {
    const OBJHANDLE handle = oapiGetVesselByIndex(index);
    if (expected != nullptr && handle != expected) return kVisitStale;
    if (handle == ownHandle) return kVisitNext;
    VESSEL* vessel = CrewClassVessel(handle);
    if (vessel == nullptr) return kVisitNext;
    // Every test below only filters, whatever its order; a transfer vessel
    // is told by its name and taken wherever it is.
    if (StartsWith(vessel->GetName(), kTransferPrefix)) return TakeTransferVessel(handle, *vessel, place);
    // The cheap test first: the distance.
    VECTOR3 otherGlobal;
    oapiGetGlobalPos(handle, &otherGlobal);
    const double dx = otherGlobal.x - place.global.x, dy = otherGlobal.y - place.global.y,
                 dz = otherGlobal.z - place.global.z;
    if (dx * dx + dy * dy + dz * dz > place.reach2) return kVisitNext;
    return TakeCrewVessel(handle, *vessel, otherGlobal, place);
}

int AirlockPort::TakeTransferVessel(OBJHANDLE handle, const VESSEL& vessel, const ScanPlace& place) {
    const DWORD parents = vessel.AttachmentCount(true);
    if (parents < 2) return kVisitNext;
    char name[kObjectNameMax + 1];
    name[0] = '\0';
    oapiGetObjectName(handle, name, sizeof name);
    // A transfer vessel for another craft is that craft's to take.
    if (strcmp(name + kVesselPrefixLength, place.name) != 0) return kVisitNext;
    if (!TakeTransfer(name, vessel)) return kVisitNext;
    pendingArrival = handle;
    return kScanTransfer;
}

int AirlockPort::TakeCrewVessel(OBJHANDLE handle, const VESSEL& vessel, const VECTOR3& otherGlobal,
                                const ScanPlace& place) {
    const DWORD parents = vessel.AttachmentCount(true);
    if (parents < 2) return kVisitNext;
    VECTOR3 otherLocal;
    ownVessel->Global2Local(otherGlobal, otherLocal);
    const VECTOR3 offset =
        _V(otherLocal.x - place.local.x, otherLocal.y - place.local.y, otherLocal.z - place.local.z);
    if (!StrictlyInside(airlockBox, offset)) return kVisitNext;
    const ATTACHMENTHANDLE point = MemberPoint(vessel, parents);
    if (point == nullptr) return kVisitNext;
    // Only a member who may come aboard is read.
    VECTOR3 carried, dir, rot;
    vessel.GetAttachmentParams(point, carried, dir, rot);
    SetArrivalName(arrivalName, vessel.GetName(), true);
    arrivalAge = TruncateToInt(carried.x);
    arrivalPulse = TruncateToInt(carried.y);
    arrivalWeight = TruncateToInt(carried.z);
    // A crew vessel whose name gives no member name stays outside.
    char functionCode[kArrivalNameSize];
    char memberName[kNameMax + 1];
    if (!SplitArrivalName(*this, functionCode, memberName)) return kVisitNext;
    pendingArrival = handle;
    return kScanAirlock;
}

}  // namespace crew

namespace crew {

// The member the scan found comes aboard and the vessel that carried it goes.
int TakeArrival(CrewManager& crew, AirlockPort& port, int scan) {
    char functionCode[kArrivalNameSize];
    char name[kNameMax + 1];
    SplitArrivalName(port, functionCode, name);
    const OBJHANDLE arriving = port.pendingArrival;
    port.pendingArrival = nullptr;
    if (arriving == nullptr) return kArrivalNone;
    // The member comes aboard before the vessel that carried it goes.
    // Whatever befell the member outside, pulse 0 included, comes aboard with it.
    if (AdmitMember(crew, name, port.GetArrivalAge(), port.GetArrivalPulse(), port.GetArrivalWeight(),
                    functionCode) != 1) {
        return kArrivalNone;
    }
    crew.lastArrivedSlot = crew.crewCount - 1;
    if (scan == kScanAirlock) oapiSetFocusObject(crew.vesselHandle);
    oapiDeleteVessel(arriving);
    ForgetArrivalCandidates();
    CopyText(crew.lastArrivedName, sizeof crew.lastArrivedName, name, kNameMax);
    return scan == kScanTransfer ? kArrivalTransfer : kArrivalAirlock;
}

}  // namespace crew

// Runs in every frame of every craft: the work is in the scan and in
// TakeArrival, apart from this short path.
int CrewManager::ProcessArrivals() {
    using namespace crew;
    NoteFrame(arrivalFrameMark);
    if (!IsReady(*this)) return kArrivalNotReady;
    if (cachedDoorState == 0) return kArrivalNone;
    // Without a free seat nobody is taken in: crew and transfer vessels wait
    // where they are until a seat is free.
    if (crewCount >= maxCrew) return kArrivalNone;

    AirlockPort* port = OwnPort(*this);
    const int scan = port->ScanForArrivals();
    return scan > 0 ? TakeArrival(*this, *port, scan) : kArrivalNone;
}

// Members coming aboard: crew vessels flown into the open airlock box and
// transfer vessels addressed to this craft. The scan walks every vessel, so it
// runs at most every 0.25 s of simulation time and only while the door is open.
#include <cstring>

#include "CrewInternal.h"
#include "CrewResults.h"
#include "CrewText.h"
#include "Platform.h"

namespace crew {
namespace {

const int kObjectNameMax = 94;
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

// True when a record is the member the transfer vessel carries: its "U-Mm"
// point, where it has one, holds the record's age, pulse and weight.
bool CarriesRecord(const VESSEL& vessel, DWORD parents, const HandoverRecord& record) {
    const ATTACHMENTHANDLE point = MemberPoint(vessel, parents);
    if (point == nullptr) return true;
    VECTOR3 carried, dir, rot;
    vessel.GetAttachmentParams(point, carried, dir, rot);
    return TruncateToInt(carried.x) == record.age && TruncateToInt(carried.y) == record.pulse &&
           TruncateToInt(carried.z) == record.weight;
}

bool SameRecord(const HandoverRecord& a, const HandoverRecord& b) {
    return strncmp(a.name, b.name, kHandoverTextSize) == 0 && a.age == b.age && a.pulse == b.pulse &&
           a.weight == b.weight;
}

}  // namespace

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
// module holds for it, else the hand-over file. Taken only when the record
// names a member and agrees with the vessel; otherwise the vessel is left
// where it is, with its member, and the scan goes on.
bool AirlockPort::TakeTransfer(const char* vesselName, const VESSEL& vessel, DWORD parents) {
    PendingTransfer* held = FindPendingTransfer(vesselName);
    HandoverRecord fromFile;
    const bool fileRead = ReadHandoverFile(kTransferHandoverFile, fromFile);
    const HandoverRecord* record = nullptr;
    if (held != nullptr && CarriesRecord(vessel, parents, held->record)) {
        record = &held->record;
    } else if (fileRead && CarriesRecord(vessel, parents, fromFile)) {
        record = &fromFile;
    }
    if (record == nullptr || !StartsWith(record->name, kCrewVesselPrefix)) return false;
    SetArrivalName(arrivalName, record->name, false);
    char functionCode[kArrivalNameSize];
    char name[kNameMax + 1];
    if (!SplitArrivalName(*this, functionCode, name)) return false;

    Module().handover = *record;
    arrivalAge = record->age;
    arrivalPulse = record->pulse;
    arrivalWeight = record->weight;
    // The file is another transfer's once it holds another member.
    if (fileRead && SameRecord(fromFile, *record)) platform::RemoveFile(kTransferHandoverFile);
    if (held != nullptr) held->vesselName[0] = '\0';
    return true;
}

int AirlockPort::ScanForArrivals() {
    scanTimer += oapiGetSimStep();
    if (!(scanTimer > kScanInterval)) return kScanNothing;
    scanTimer = 0.0;
    if (doorState != 1) return kScanNothing;
    if (ownVessel == nullptr || ownHandle == nullptr) return kScanNotBound;

    pendingArrival = nullptr;
    // The own place does not change during the scan.
    VECTOR3 ownGlobal, ownLocal;
    oapiGetGlobalPos(ownHandle, &ownGlobal);
    ownVessel->Global2Local(ownGlobal, ownLocal);
    // The sender writes "_" for every blank of our name.
    char ownName[kOwnNameSize];
    CopyText(ownName, sizeof ownName, ownVessel->GetName(), sizeof ownName - 1);
    ReplaceChar(ownName, ' ', '_');
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        const OBJHANDLE handle = oapiGetVesselByIndex(i);
        if (handle == nullptr || handle == ownHandle) continue;
        VESSEL* vessel = oapiGetVesselInterface(handle);
        if (vessel == nullptr) continue;
        const char* className = vessel->GetClassNameA();
        if (className == nullptr || !StartsWith(className, kCrewVesselClass)) continue;
        const DWORD parents = vessel->AttachmentCount(true);
        if (parents < 2) continue;
        char name[kObjectNameMax + 1];
        name[0] = '\0';
        oapiGetObjectName(handle, name, sizeof name);
        if (StartsWith(name, kTransferPrefix)) {
            // A transfer vessel for another craft is that craft's to take.
            if (strcmp(name + kVesselPrefixLength, ownName) != 0) continue;
            if (!TakeTransfer(name, *vessel, parents)) continue;
            pendingArrival = handle;
            return kScanTransfer;
        }
        // Both tests only filter: the cheaper one, the place, goes first.
        VECTOR3 otherGlobal, otherLocal;
        oapiGetGlobalPos(handle, &otherGlobal);
        ownVessel->Global2Local(otherGlobal, otherLocal);
        const VECTOR3 offset = _V(otherLocal.x - ownLocal.x, otherLocal.y - ownLocal.y, otherLocal.z - ownLocal.z);
        if (!StrictlyInside(airlockBox, offset)) continue;
        const ATTACHMENTHANDLE point = MemberPoint(*vessel, parents);
        if (point == nullptr) continue;
        // Only a member who may come aboard is read.
        VECTOR3 carried, dir, rot;
        vessel->GetAttachmentParams(point, carried, dir, rot);
        SetArrivalName(arrivalName, vessel->GetName(), true);
        arrivalAge = TruncateToInt(carried.x);
        arrivalPulse = TruncateToInt(carried.y);
        arrivalWeight = TruncateToInt(carried.z);
        // A crew vessel whose name gives no member name stays outside.
        char functionCode[kArrivalNameSize];
        char memberName[kNameMax + 1];
        if (!SplitArrivalName(*this, functionCode, memberName)) continue;
        pendingArrival = handle;
        return kScanAirlock;
    }
    return kScanNothing;
}

}  // namespace crew

int CrewManager::ProcessArrivals() {
    using namespace crew;
    if (!IsReady(*this)) return kArrivalNotReady;
    if (cachedDoorState == 0) return kArrivalNone;
    // Without a free seat nobody is taken in: crew and transfer vessels wait
    // where they are until a seat is free.
    if (crewCount >= maxCrew) return kArrivalNone;

    AirlockPort* port = OwnPort(*this);
    const int scan = port->ScanForArrivals();
    if (scan <= 0) return kArrivalNone;
    char functionCode[kArrivalNameSize];
    char name[kNameMax + 1];
    SplitArrivalName(*port, functionCode, name);
    const OBJHANDLE arriving = port->pendingArrival;
    port->pendingArrival = nullptr;
    if (arriving == nullptr) return kArrivalNone;
    // The member comes aboard before the vessel that carried it goes.
    if (AddCrewMember(name, port->GetArrivalAge(), port->GetArrivalPulse(), port->GetArrivalWeight(),
                      functionCode) != 1) {
        return kArrivalNone;
    }
    lastArrivedSlot = crewCount - 1;
    if (scan == kScanAirlock) oapiSetFocusObject(vesselHandle);
    oapiDeleteVessel(arriving);
    CopyText(lastArrivedName, sizeof lastArrivedName, name, kNameMax);
    return scan == kScanTransfer ? kArrivalTransfer : kArrivalAirlock;
}

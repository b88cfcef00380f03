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

}  // namespace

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
            // A transfer vessel ends the scan, whoever it is addressed to.
            // The sender writes "_" for every blank of our name.
            char ownName[kOwnNameSize];
            CopyText(ownName, sizeof ownName, ownVessel->GetName(), sizeof ownName - 1);
            ReplaceChar(ownName, ' ', '_');
            if (strcmp(name + kVesselPrefixLength, ownName) != 0) return kScanNothing;
            HandoverRecord& record = Module().handover;
            const bool whole = ReadHandoverFile(kTransferHandoverFile, record);
            platform::RemoveFile(kTransferHandoverFile);
            pendingArrival = handle;
            if (!whole) return kScanTransferUnreadable;
            SetArrivalName(arrivalName, record.name, false);
            arrivalAge = record.age;
            arrivalPulse = record.pulse;
            arrivalWeight = record.weight;
            return kScanTransfer;
        }
        // Both tests only filter: the cheaper one, the place, goes first.
        VECTOR3 otherGlobal, otherLocal;
        oapiGetGlobalPos(handle, &otherGlobal);
        ownVessel->Global2Local(otherGlobal, otherLocal);
        const VECTOR3 offset = _V(otherLocal.x - ownLocal.x, otherLocal.y - ownLocal.y, otherLocal.z - ownLocal.z);
        if (!StrictlyInside(airlockBox, offset)) continue;
        const ATTACHMENTHANDLE last = vessel->GetAttachmentHandle(true, parents - 1);
        if (last == nullptr || !IsCrewPointId(vessel->GetAttachmentId(last))) continue;
        // Only the member who comes aboard is read.
        VECTOR3 carried, dir, rot;
        vessel->GetAttachmentParams(last, carried, dir, rot);
        SetArrivalName(arrivalName, vessel->GetName(), true);
        arrivalAge = TruncateToInt(carried.x);
        arrivalPulse = TruncateToInt(carried.y);
        arrivalWeight = TruncateToInt(carried.z);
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
    // where they are, with their handover file, until a seat is free.
    if (crewCount >= maxCrew) return kArrivalNone;

    AirlockPort* port = OwnPort(*this);
    const int scan = port->ScanForArrivals();
    if (scan <= 0) return kArrivalNone;
    if (scan == kScanTransferUnreadable) {
        // Addressed to us but without the member's record: nobody to add.
        oapiDeleteVessel(port->pendingArrival);
        port->pendingArrival = nullptr;
        return kArrivalNone;
    }

    char memberText[kArrivalNameSize] = {};
    port->CopyArrivalName(memberText, static_cast<int>(sizeof memberText) - 1);
    char functionCode[kArrivalNameSize] = "";
    char name[kNameMax + 1] = "";
    if (char* hyphen = strchr(memberText, '-')) {
        *hyphen = '\0';
        CopyText(functionCode, sizeof functionCode, memberText, sizeof functionCode - 1);
        CopyText(name, sizeof name, hyphen + 1, kNameMax);
    } else {
        CopyText(name, sizeof name, memberText, kNameMax);
    }
    if (port->pendingArrival == nullptr) return kArrivalNone;
    if (scan == kScanAirlock) oapiSetFocusObject(vesselHandle);
    oapiDeleteVessel(port->pendingArrival);
    port->pendingArrival = nullptr;
    CopyText(lastArrivedName, sizeof lastArrivedName, name, kNameMax);
    AddCrewMember(name, port->GetArrivalAge(), port->GetArrivalPulse(), port->GetArrivalWeight(), functionCode);
    return scan == kScanTransfer ? kArrivalTransfer : kArrivalAirlock;
}

// Transfer to a docked vessel: instead of a crew vessel in space, a short-lived
// transfer vessel "UMmuT<receiver>" is created in the receiver's airlock and
// the member's data goes into "config\UMmutmpT.cfg"; the receiver's arrival
// scan takes the member in. Everything that could make the receiver miss the
// transfer is refused before anything is created.
#include <cstdio>
#include <cstring>

#include "CrewInternal.h"
#include "CrewText.h"

namespace crew {
namespace {

// "UMmuT" and the receiver's name must fit a vessel name of 38 characters.
const size_t kReceiverNameMax = kCrewVesselNameSize - 1 - kVesselPrefixLength;

// True while a transfer vessel of any sender, to any receiver, waits to be
// taken in: the one handover file holds its member's record until then.
bool TransferOnItsWay() {
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        const OBJHANDLE handle = oapiGetVesselByIndex(i);
        const VESSEL* vessel = handle != nullptr ? oapiGetVesselInterface(handle) : nullptr;
        if (vessel == nullptr) continue;
        if (StartsWith(vessel->GetClassNameA(), kCrewVesselClass) && StartsWith(vessel->GetName(), kTransferPrefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int AirlockPort::PrepareTransferLaunch(OBJHANDLE docked, const char* memberText, int age, int value, int pulse,
                                       int weight, VESSELSTATUS& state, char (&name)[kCrewVesselNameSize]) const {
    VESSEL* receiver = oapiGetVesselInterface(docked);
    if (receiver == nullptr) return kSpawnNotBound;
    const DWORD points = receiver->AttachmentCount(false);
    if (points == 0) return kSpawnNoUmmuPort;
    bool closedSeen = false;
    bool openFound = false;
    VECTOR3 pos, dir, rot;
    for (DWORD i = 0; i < points && !openFound; ++i) {
        if (!ReadUmmuPoint(*receiver, i, pos, dir, rot)) continue;
        if (rot.x != 0.0) {
            openFound = true;
        } else {
            closedSeen = true;
        }
    }
    if (!openFound) return closedSeen ? kSpawnDockedDoorClosed : kSpawnNoUmmuPort;

    const char* receiverName = receiver->GetName();
    if (receiverName == nullptr || strlen(receiverName) > kReceiverNameMax) return kSpawnReceiverNameTooLong;
    snprintf(name, sizeof name, "%s%s", kTransferPrefix, receiverName);
    // One handover file serves every transfer: a second one while another
    // waits would overwrite that member's record. And a transfer vessel whose
    // name is taken would get a number suffix and never be recognised.
    char published[kCrewVesselNameSize];
    memcpy(published, name, sizeof published);
    ReplaceChar(published, ' ', '_');
    if (TransferOnItsWay() || oapiGetObjectByName(published) != nullptr) return kSpawnTransferPending;

    receiver->GetStatus(state);
    PrepareFreeFlight(state);
    const VECTOR3 boxCentre = _V((pos.x + pos.y) * 0.5, (pos.z + dir.x) * 0.5, (dir.y + dir.z) * 0.5);
    receiver->Local2Rel(boxCentre, state.rpos);

    HandoverRecord& record = Module().handover;
    char recordName[kCrewVesselNameSize];
    snprintf(recordName, sizeof recordName, "%s%s", kCrewVesselPrefix, memberText);
    CopyPadded(record.name, recordName, kHandoverTextSize);
    CopyPadded(record.mesh, "", kHandoverTextSize);
    record.age = age;
    record.pulse = pulse;
    record.value = value;
    record.weight = weight;
    record.reserved = 0;
    record.ejected = 0;
    if (!WriteHandoverFile(kTransferHandoverFile, record)) return kSpawnHandoverNotWritten;
    return kSpawnPrepared;
}

int AirlockPort::MarkTransferVessel(OBJHANDLE transferVessel, int age, int pulse, int weight) const {
    VESSEL* vessel = oapiGetVesselInterface(transferVessel);
    if (vessel == nullptr) return kSpawnTransferUnmarked;
    vessel->CreateAttachment(true, _V(age, pulse, weight), _V(0, 0, 0), _V(0, 0, 0), kCrewPointId, false);
    return kSpawnTransfer;
}

}  // namespace crew

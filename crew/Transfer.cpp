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

// True when the vessel is a craft of this module, which takes a member from
// the record the module holds rather than from the hand-over file.
bool IsModuleCraft(OBJHANDLE handle) {
    const CrewModuleData& module = Module();
    const int bound = module.portsHandedOut < kAirlockPortCount ? module.portsHandedOut : kAirlockPortCount;
    for (int i = 0; i < bound; ++i) {
        const AirlockPort& port = module.airlockPortTable[i];
        if (port.ownVessel != nullptr && port.ownHandle == handle) return true;
    }
    return false;
}

// The vessel whose name, with "_" for every blank, is publishedName.
OBJHANDLE FindByPublishedName(const char* publishedName) {
    char name[kCrewVesselNameSize];
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        const OBJHANDLE handle = oapiGetVesselByIndex(i);
        const VESSEL* vessel = handle != nullptr ? oapiGetVesselInterface(handle) : nullptr;
        if (vessel == nullptr || vessel->GetName() == nullptr) continue;
        CopyText(name, sizeof name, vessel->GetName(), sizeof name - 1);
        ReplaceChar(name, ' ', '_');
        if (strcmp(name, publishedName) == 0 && strlen(vessel->GetName()) < sizeof name) return handle;
    }
    return nullptr;
}

// True when the vessel publishes an airlock port: a craft that scans for
// transfer vessels itself.
bool PublishesAirlock(OBJHANDLE handle) {
    const VESSEL* vessel = oapiGetVesselInterface(handle);
    if (vessel == nullptr) return false;
    const DWORD points = vessel->AttachmentCount(false);
    VECTOR3 pos, dir, rot;
    for (DWORD i = 0; i < points; ++i) {
        if (ReadUmmuPoint(*vessel, i, pos, dir, rot)) return true;
    }
    return false;
}

// True while the one hand-over file is needed by a transfer still on its
// way, which a new transfer would overwrite:
// - a transfer vessel addressed to a craft of another module: that craft
//   takes whatever record the file holds when it finds the vessel;
// - a transfer from another module to a craft of ours, whose member's name
//   and function are in the file only.
// Transfers between craft of this module keep their records here. A
// transfer vessel whose receiver is gone blocks nothing: it waits with its
// member for the receiver; one whose member has no record anywhere is taken
// in by its receiver unnamed (Arrivals.cpp).
bool FileTransferWaiting() {
    HandoverRecord inFile;
    const bool fileRead = ReadHandoverFile(kTransferHandoverFile, inFile);
    const DWORD count = oapiGetVesselCount();
    for (DWORD i = 0; i < count; ++i) {
        const OBJHANDLE handle = oapiGetVesselByIndex(i);
        const VESSEL* vessel = handle != nullptr ? oapiGetVesselInterface(handle) : nullptr;
        if (vessel == nullptr) continue;
        const char* name = vessel->GetName();
        if (!StartsWith(vessel->GetClassNameA(), kCrewVesselClass) || !StartsWith(name, kTransferPrefix)) continue;
        const OBJHANDLE receiver = FindByPublishedName(name + kVesselPrefixLength);
        if (receiver == nullptr) continue;
        if (!IsModuleCraft(receiver)) {
            if (PublishesAirlock(receiver)) return true;
            continue;
        }
        CarriedMember carried;
        if (fileRead && CarriedMemberOf(*vessel, carried) && FindPendingTransfer(name, carried) == nullptr &&
            IsFileRecordFor(carried, inFile)) {
            return true;
        }
    }
    return false;
}

// True when an entry of the pending-transfer table is free or held for a
// transfer vessel that no longer exists.
bool PendingTransferRoom() {
    for (const PendingTransfer& entry : Module().pendingTransfers) {
        if (entry.vesselName[0] == '\0' || oapiGetObjectByName(entry.vesselName) == nullptr) return true;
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
    // A transfer vessel whose name is taken would get a number suffix and
    // never be recognised: the one that waits in the receiver's airlock goes
    // first. The module must have room to hold the record.
    char published[kCrewVesselNameSize];
    memcpy(published, name, sizeof published);
    ReplaceChar(published, ' ', '_');
    if (oapiGetObjectByName(published) != nullptr) return kSpawnTransferVesselWaiting;
    if (!PendingTransferRoom() || FileTransferWaiting()) return kSpawnTransferPending;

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

PendingTransfer* FindPendingTransfer(const char* vesselName, const CarriedMember& carried) {
    if (vesselName == nullptr || vesselName[0] == '\0') return nullptr;
    for (PendingTransfer& entry : Module().pendingTransfers) {
        if (strncmp(entry.vesselName, vesselName, sizeof entry.vesselName) == 0 && entry.record.age == carried.age &&
            entry.record.pulse == carried.pulse && entry.record.weight == carried.weight) {
            return &entry;
        }
    }
    return nullptr;
}

bool IsHeldRecord(const HandoverRecord& record) {
    for (const PendingTransfer& entry : Module().pendingTransfers) {
        if (entry.vesselName[0] != '\0' && SameRecord(entry.record, record)) return true;
    }
    return false;
}

bool HoldPendingTransfer(const char* vesselName, OBJHANDLE sender, const char* receiverName,
                         const HandoverRecord& record) {
    // No vessel bears the name at a launch: a record still held under it
    // was another transfer's, whose vessel is gone.
    PendingTransfer* entry = nullptr;
    for (PendingTransfer& candidate : Module().pendingTransfers) {
        if (strncmp(candidate.vesselName, vesselName, sizeof candidate.vesselName) == 0) {
            candidate.vesselName[0] = '\0';
        }
        if (entry == nullptr &&
            (candidate.vesselName[0] == '\0' || oapiGetObjectByName(candidate.vesselName) == nullptr)) {
            entry = &candidate;
        }
    }
    if (entry == nullptr) return false;
    CopyText(entry->vesselName, sizeof entry->vesselName, vesselName, sizeof entry->vesselName - 1);
    CopyText(entry->receiverName, sizeof entry->receiverName, receiverName, sizeof entry->receiverName - 1);
    entry->sender = sender;
    entry->record = record;
    entry->fromLine = false;
    return true;
}

void OrphanPendingTransfers(OBJHANDLE sender) {
    for (PendingTransfer& entry : Module().pendingTransfers) {
        if (entry.sender != sender) continue;
        // Its line went with the sender: the craft saved next writes it.
        entry.sender = nullptr;
        entry.fromLine = false;
    }
}

PendingTransfer* RestorePendingTransfer(const char* vesselName, OBJHANDLE sender, const char* receiverName,
                                        const HandoverRecord& record) {
    PendingTransfer* free = nullptr;
    for (PendingTransfer& entry : Module().pendingTransfers) {
        if (strncmp(entry.vesselName, vesselName, sizeof entry.vesselName) == 0) {
            // A record whose sender is gone is older than the line read now.
            if (entry.sender != nullptr) return nullptr;
            entry.vesselName[0] = '\0';
        }
        if (free == nullptr && entry.vesselName[0] == '\0') free = &entry;
    }
    if (free == nullptr) return nullptr;
    CopyText(free->vesselName, sizeof free->vesselName, vesselName, sizeof free->vesselName - 1);
    CopyText(free->receiverName, sizeof free->receiverName, receiverName, sizeof free->receiverName - 1);
    free->sender = sender;
    free->record = record;
    free->fromLine = false;
    return free;
}

bool IsAddressedByName(const char* ownName, const char* publishedName) {
    if (ownName == nullptr || publishedName == nullptr) return false;
    if (strcmp(ownName, publishedName) == 0) return true;
    return oapiGetObjectByName(publishedName) == nullptr;
}

bool IsReceiverOf(const PendingTransfer& entry, const char* ownName, const char* publishedName) {
    if (entry.receiverName[0] == '\0') return IsAddressedByName(ownName, publishedName);
    return ownName != nullptr && strcmp(entry.receiverName, ownName) == 0;
}

const PendingTransfer* HeldFromLine(const char* vesselName, OBJHANDLE sender, const HandoverRecord& record) {
    for (const PendingTransfer& entry : Module().pendingTransfers) {
        if (entry.fromLine && entry.sender == sender && entry.vesselName[0] != '\0' &&
            strncmp(entry.vesselName, vesselName, sizeof entry.vesselName) == 0 && SameRecord(entry.record, record)) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace crew

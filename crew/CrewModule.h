// Data that all vessels of the module share, held in one place for the whole
// time the module is loaded. The host calls the module on one thread only,
// which is what lets this go unguarded.
#pragma once

#include "AirlockPort.h"
#include "CrewText.h"
#include "HandoverRecord.h"
#include "IdentityCatalogue.h"

namespace crew {

// A transfer this module sent, held until its receiver takes the member in:
// the one hand-over file on disk may be removed or overwritten meanwhile.
// The sender saves the record with its scenario block, and reading that
// block holds it here again, so a transfer also survives a reload.
struct PendingTransfer {
    char vesselName[kCrewVesselNameSize];  // the transfer vessel; "" marks a free entry
    // The receiver's own name. The transfer vessel's name has "_" for its
    // blanks, so it cannot tell "R 0" from "R_0"; "" when the record came
    // from a line that did not say (the vessel's name then decides).
    char receiverName[kCrewVesselNameSize];
    OBJHANDLE sender;                      // the craft that saves it; null once that craft is gone
    HandoverRecord record;
    // Read from the sender's scenario block: the sender writes that line back,
    // in its place among the lines it keeps, for as long as this is held.
    bool fromLine;
};
const int kPendingTransferCount = 100;

// What a transfer or crew vessel carries of its member on its "U-Mm" point.
struct CarriedMember {
    int age, pulse, weight;
};

// The vessels an arrival scan may take, in the order of the host's vessel
// list: those whose class name begins with the crew vessel class. Every port
// would otherwise look at every vessel of the simulation; with this list a
// frame's scans look at the crew vessels only (see ArrivalCandidates.cpp).
struct ArrivalCandidate {
    OBJHANDLE handle;
    DWORD index;  // its place in the host's vessel list at the build
};
const int kArrivalCandidateCapacity = 1024;
struct ArrivalCandidates {
    ArrivalCandidate entries[kArrivalCandidateCapacity];
    int count;
    // Scans go on over every vessel from this index: past the last entry
    // when the list is full, else the vessel count (nothing left to walk).
    DWORD walkFrom;
    DWORD vesselCount;      // vessels in the host's list at the build
    OBJHANDLE lastVessel;   // the last of them
    unsigned builtInFrame;  // the module frame of the build
    bool built;             // false: build before the next scan
};

struct CrewModuleData {
    AirlockPort airlockPortTable[kAirlockPortCount];
    int nextPortIndex;          // the port the next InitCrew takes; held at 99
    int portsHandedOut;         // ports bound to a vessel so far, up to 100
    CrewIdentityCatalogue catalogue;
    char evaMeshName[kEvaMeshNameSize];  // mesh chosen by the last SelectEvaMesh
    float addonVersion;         // 0 until the version file gave a number
    HandoverRecord handover;    // the record last written or read
    PendingTransfer pendingTransfers[kPendingTransferCount];
    ArrivalCandidates arrivalCandidates;
    unsigned frame;             // counts frames, as the crew managers see them (NoteFrame)
};

// The one instance, zero at load like everything the module keeps (plain
// data: no constructor runs). Inline: every scan and frame asks for it.
inline CrewModuleData& Module() {
    static CrewModuleData moduleData;
    return moduleData;
}

// The transfer this module sent as the vessel of that name carrying that
// member, or null: a record matches a transfer vessel only on all it carries.
PendingTransfer* FindPendingTransfer(const char* vesselName, const CarriedMember& carried);
// Keeps a record for a new transfer vessel to the receiver of that name;
// false when every entry is held by a transfer vessel that still exists.
bool HoldPendingTransfer(const char* vesselName, OBJHANDLE sender, const char* receiverName,
                         const HandoverRecord& record);
// The sending craft is gone: its records wait for the craft of the module
// that saves next, for as long as their transfer vessels wait, even when no
// craft of the module is left for a while: the member's name is nowhere else.
void OrphanPendingTransfers(OBJHANDLE sender);
// Holds a record read from the sender's scenario block (receiverName "" when
// the line does not give it). Only a free entry is taken, or one whose
// sender is gone (a record of an earlier session, older than the line): the
// transfer vessels of the scenario may not be loaded yet. Null when none is
// free or the vessel already has a record of a craft that still exists.
PendingTransfer* RestorePendingTransfer(const char* vesselName, OBJHANDLE sender, const char* receiverName,
                                        const HandoverRecord& record);
// True when the record is for the craft named ownName: its receiver's name,
// or, for a record that does not give it, the rule of IsAddressedByName.
bool IsReceiverOf(const PendingTransfer& entry, const char* ownName, const char* publishedName);
// True when a transfer vessel addressed to publishedName (the receiver's name
// with "_" for its blanks) is for the craft named ownName: the craft of
// exactly that name when there is one, else the one whose blanks made it.
bool IsAddressedByName(const char* ownName, const char* publishedName);
// The record read from a line of the sender's block, while it is held.
const PendingTransfer* HeldFromLine(const char* vesselName, OBJHANDLE sender, const HandoverRecord& record);

// Called once per frame by every crew manager, with a mark of its own: a
// manager that notes a second time in the same module frame starts the next.
inline void NoteFrame(unsigned& managerMark) {
    CrewModuleData& module = Module();
    if (managerMark == module.frame) ++module.frame;
    managerMark = module.frame;
}
// The arrival candidates of the current vessel list, built when needed.
const ArrivalCandidates& CurrentArrivalCandidates();
// Makes the next scan build the list anew; called whenever this module
// creates or deletes a vessel, and when a port is reset.
void ForgetArrivalCandidates();
// The interface of a vessel whose class name begins with the crew vessel
// class, or null (also for a null handle). Inline: the list's build asks it
// of every vessel.
inline VESSEL* CrewClassVessel(OBJHANDLE handle) {
    if (handle == nullptr) return nullptr;
    VESSEL* vessel = oapiGetVesselInterface(handle);
    return vessel != nullptr && StartsWith(vessel->GetClassNameA(), kCrewVesselClass) ? vessel : nullptr;
}

}  // namespace crew

// Data that all vessels of the module share, held in one place for the whole
// time the module is loaded. The host calls the module on one thread only,
// which is what lets this go unguarded.
#pragma once

#include "AirlockPort.h"
#include "HandoverRecord.h"
#include "IdentityCatalogue.h"

namespace crew {

// A transfer this module sent, held until its receiver takes the member in:
// the one hand-over file on disk may be removed or overwritten meanwhile.
struct PendingTransfer {
    char vesselName[kCrewVesselNameSize];  // the transfer vessel; "" marks a free entry
    OBJHANDLE sender;                      // the craft that sent it
    HandoverRecord record;
};
const int kPendingTransferCount = 100;

struct CrewModuleData {
    AirlockPort airlockPortTable[kAirlockPortCount];
    int nextPortIndex;          // the port the next InitCrew takes; held at 99
    int portsHandedOut;         // ports bound to a vessel so far, up to 100
    CrewIdentityCatalogue catalogue;
    char evaMeshName[kEvaMeshNameSize];  // mesh chosen by the last SelectEvaMesh
    float addonVersion;         // 0 until the version file gave a number
    HandoverRecord handover;    // the record last written or read
    PendingTransfer pendingTransfers[kPendingTransferCount];
};

CrewModuleData& Module();

// The transfer this module sent as the vessel of that name, or null.
PendingTransfer* FindPendingTransfer(const char* vesselName);
// Keeps a record for a new transfer vessel; false when every entry is held by
// a transfer vessel that still exists.
bool HoldPendingTransfer(const char* vesselName, OBJHANDLE sender, const HandoverRecord& record);

}  // namespace crew

// Named results of the CrewManager operations, as the vessel reads them.
#pragma once

namespace crew {

// InitCrew.
const int kInitDone = 1;
const int kInitNoVessel = -1;       // null handle, or no vessel interface for it
const int kInitNoFreePort = -2;     // all 100 airlock ports are bound to other vessels
const int kInitAddonMissing = -999; // the crew add-on's module file is missing

// EvaMember and EjectMember.
const int kEvaLeft = 1;                 // left as a crew vessel
const int kEvaTransferred = 2;          // transferred to the docked vessel
const int kEvaNobodyAboard = 0;
const int kEvaAirlockClosed = -1;
const int kEvaDockedAirlockClosed = -2;
const int kEvaDockedFull = -3;
const int kEvaNoSuchMember = -4;
const int kEvaDockedWithoutUmmu = -5;
const int kEvaFailed = -6;              // not ready, not bound, or nothing could be created
const int kEvaNameOutside = -7;         // a crew vessel of the member's name is already outside
const int kEvaTransferWaiting = -8;     // a transfer vessel already waits in the docked vessel's airlock

// ProcessArrivals.
const int kArrivalNone = 0;
const int kArrivalAirlock = 1;
const int kArrivalTransfer = 2;
const int kArrivalNotReady = -1;

}  // namespace crew

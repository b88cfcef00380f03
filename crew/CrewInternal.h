// Helpers shared by the files of the crew layer; not part of the vessel's view.
#pragma once

#include "CrewManager.h"
#include "CrewModule.h"

namespace crew {

const int kSetupInitDone = 1;     // bit of setupState: InitCrew succeeded
const int kSetupAirlockDone = 2;  // bit of setupState: DefineAirlock succeeded
const int kSetupReady = kSetupInitDone | kSetupAirlockDone;

const int kNameMax = 25;          // characters of a name kept in the roster
const int kFunctionCodeMax = 4;   // characters of a function code kept in the roster
const int kQueryNameMax = 39;     // longer query names are refused

inline bool IsReady(const CrewManager& crew) { return crew.setupState == kSetupReady; }

// The manager's own port, or null while InitCrew has not bound one. A
// manager that never bound a port has none: its portIndex would name a port
// that belongs to another vessel, so nothing may act on it.
inline AirlockPort* OwnPort(const CrewManager& crew) {
    if ((crew.setupState & kSetupInitDone) == 0) return nullptr;
    if (crew.portIndex < 0 || crew.portIndex >= kAirlockPortCount) return nullptr;
    return &Module().airlockPortTable[crew.portIndex];
}

// Sets the crew's total weight and carries the change in the vessel's empty
// mass with one host call: (empty mass - old crew mass) + new crew mass.
void ChangeCrewMass(CrewManager& crew, double newCrewMass);

// Publishes maxCrew - crewCount free seats, then the reserved value 0.
void PublishFreeSeats(CrewManager& crew);

// Adds a member as it is: the values held to the roster's limits, a pulse
// of 0 (killed in a crash landing) kept. 1 added, 0 refused.
int AdmitMember(CrewManager& crew, const char* name, int age, int pulse, int weight, const char* functionCode);

// The first roster slot named `name` ignoring case, or -1 (also for query
// names longer than 39 characters).
int FindMemberSlot(const CrewManager& crew, const char* name);

// The function code and name of the member in the port's arrivalName (after
// its five-character prefix); false when it gives no name.
bool SplitArrivalName(const AirlockPort& port, char (&functionCode)[kArrivalNameSize], char (&name)[kNameMax + 1]);

// Takes aboard the member that the port's scan found (scan: its result).
int TakeArrival(CrewManager& crew, AirlockPort& port, int scan);

// The member a transfer vessel carries on its "U-Mm" parent point (the last
// one it has); false when it has none.
bool CarriedMemberOf(const VESSEL& vessel, CarriedMember& carried);
// Two records of the same member: name, age, pulse and weight.
bool SameRecord(const HandoverRecord& a, const HandoverRecord& b);
// True when a record of the module's pending transfers is the same as this one.
bool IsHeldRecord(const HandoverRecord& record);
// True when the hand-over file's record can be the member a transfer vessel
// of another module carries: a member's name, the numbers the vessel
// carries, and no record of a transfer of ours (whose receiver is known).
bool IsFileRecordFor(const CarriedMember& carried, const HandoverRecord& inFile);

// The roster slot is taken by the last member and the crew shrinks by one,
// with the weight and the free seats carried along.
void RemoveMemberSlot(CrewManager& crew, int slot);

// A new crew vessel's state: free flight, full tank, engines off; position,
// velocity and attitude stay as the state had them.
void PrepareFreeFlight(VESSELSTATUS& state);

}  // namespace crew

// The airlock port of one craft: published to other vessels as the child
// attachment point "UMmu", whose three vectors carry the airlock box, the
// door state and the free seats:
//   position  = (xMin, xMax, yMin)
//   direction = (yMax, zMin, zMax)
//   rotation  = (door 0/1, reserved value, free seats)
// The port also creates the crew vessels of members who leave and scans for
// those who come back. Plain data; the module keeps 100 of them.
#pragma once

#include "Orbitersdk.h"

namespace crew {

const int kAirlockPortCount = 100;
// A port scans for arrivals once per this much simulation time, s.
const double kScanInterval = 0.25;

// Names of the crew vessel protocol, shared with other modules and the add-on.
const char kUmmuPointId[] = "UMmu";      // a craft's airlock point (child side)
const char kCrewPointId[] = "U-Mm";      // a crew vessel's (age, pulse, weight) point (parent side)
const char kCrewVesselClass[] = "UMmu";  // class of crew and transfer vessels; others may extend it
const char kCrewVesselPrefix[] = "UMmu_";  // start of a crew vessel's name
const char kTransferPrefix[] = "UMmuT";    // start of a transfer vessel's name, then the receiver's
const int kVesselPrefixLength = 5;
const int kArrivalNameSize = 40;
// A crew vessel's or transfer vessel's name: at most 38 characters.
const int kCrewVesselNameSize = 39;

// Results of the port operations.
const int kPortDone = 1;
const int kPortRefused = -1;
const int kAddonMissing = -999;

// Results of SpawnCrewVessel.
const int kSpawnEva = 1;                   // crew vessel created in space
const int kSpawnTransfer = 2;              // transfer vessel created and marked
const int kSpawnTransferUnmarked = 3;      // transfer vessel created, no interface for it
const int kSpawnNoUmmuPort = -1;           // docked vessel publishes no usable "UMmu" port
const int kSpawnDockedDoorClosed = -2;     // docked vessel's airlock closed
const int kSpawnNotBound = -3;             // port not bound, or no interface for the docked vessel
const int kSpawnHandoverNotWritten = -4;   // handover file could not be written; nothing created
const int kSpawnHostRefused = -5;          // the host created no vessel
const int kSpawnReceiverNameTooLong = -6;  // docked vessel's name does not fit a transfer vessel's
const int kSpawnTransferPending = -7;      // the hand-over file is another waiting transfer's, or no room for the record
const int kSpawnNameTaken = -8;            // an object already bears the crew vessel's name
const int kSpawnTransferVesselWaiting = -9;  // a transfer vessel to the docked vessel still waits

// Results of ScanForArrivals.
const int kScanNothing = 0;
const int kScanAirlock = 1;              // crew vessel inside the airlock box
const int kScanTransfer = 2;             // transfer vessel for us, record read
const int kScanNotBound = -3;

// Results of VisitForArrival besides the scan results.
const int kVisitNext = 0;
const int kVisitStale = -1;
// What a scan knows of its own vessel (Arrivals.cpp).
struct ScanPlace;

// Index of the airlock box bounds in airlockBox.
enum BoxBound { kXMin = 0, kXMax, kYMin, kYMax, kZMin, kZMax };

struct AirlockPort {
    int dockIndex;                   // own docking port examined for transfers (always 0)
    OBJHANDLE pendingArrival;        // vessel found by the last scan, to be taken aboard
    VESSEL* ownVessel;               // null: the port is not bound
    double scanTimer;                // s accumulated towards the next scan
    OBJHANDLE ownHandle;
    ATTACHMENTHANDLE airlockAttachment;  // the "UMmu" point; null until DefineBox
    int skipDockCheck;               // 1 while an ejection ignores a docked partner
    int doorState;                   // 0 closed, 1 open
    float airlockBox[6];             // xMin, xMax, yMin, yMax, zMin, zMax in the own frame, m
    char arrivalName[kArrivalNameSize];
    int arrivalAge;
    int arrivalPulse;
    int arrivalWeight;               // kg
    int reservedValue;
    int freeSeats;
    int ejectFlag;                   // 1 only while an ejection creates its crew vessel

    int ResetPort(OBJHANDLE vessel);
    int DefineBox(int door, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    int SetDoorState(int state);
    int SetReservedValue(int value);
    int SetFreeSeats(int seats);
    int GetDoorState() const;
    int ReadDockedFreeSeats(int dock) const;
    void SetSkipDockCheck(int flag) { skipDockCheck = flag; }
    void SetEjectFlag(int flag) { ejectFlag = flag; }
    // Copies the member text of arrivalName (after the five-character prefix)
    // with the semantics of a bounded copy of min(maxLen, 32) bytes: shorter
    // texts are padded with zeros, longer ones are cut and not terminated.
    void CopyArrivalName(char* dst, int maxLen) const;
    int GetArrivalAge() const { return arrivalAge; }
    int GetArrivalPulse() const { return arrivalPulse; }
    int GetArrivalWeight() const { return arrivalWeight; }

    // Creates the crew vessel of a leaving member (EVA or ejection) or, when a
    // vessel is docked and skipDockCheck is 0, a transfer vessel in that
    // vessel's airlock. position, rotation and velocityOffset may be null.
    int SpawnCrewVessel(const char* memberText, int age, int value, int pulse, int weight, const char* meshText,
                        const VECTOR3* position, const VECTOR3* rotation, const VECTOR3* velocityOffset);
    // Turns a vessel by the angles (about x, then y, then z of its own frame).
    void OrientCrewVessel(const VECTOR3& angles, OBJHANDLE vessel) const;
    int ScanForArrivals();
    // The scan itself, once ScanForArrivals found it due.
    int Scan();
    // One vessel of a scan, by its index in the host's vessel list: a scan
    // result when it is to come aboard, kVisitNext to go on, or kVisitStale
    // when `expected` is not null and the host lists another vessel there.
    int VisitForArrival(DWORD index, OBJHANDLE expected, const ScanPlace& place);
    // The rest of a visit for a transfer vessel, and for a crew vessel near
    // enough to be in the box (kept apart from the visit of every candidate).
    int TakeTransferVessel(OBJHANDLE handle, const VESSEL& vessel, const ScanPlace& place);
    int TakeCrewVessel(OBJHANDLE handle, const VESSEL& vessel, const VECTOR3& otherGlobal, const ScanPlace& place);
    // Takes the record of a transfer vessel addressed to this craft into the
    // arrival members; false when no record for it can be found.
    bool TakeTransfer(const char* vesselName, const VESSEL& vessel);

    // Writes all nine published values into the "UMmu" point.
    void Publish() const;
    // The vessel docked at dockIndex, or null.
    OBJHANDLE DockedVessel() const;

    // The steps of SpawnCrewVessel before the host creates the vessel: each
    // mode fills the new vessel's state and name and writes the handover
    // file; anything but kSpawnPrepared stops the spawn with nothing created.
    int PrepareEvaLaunch(const char* memberText, int age, int value, int pulse, int weight, const char* meshText,
                         const VECTOR3* position, const VECTOR3* velocityOffset, VESSELSTATUS& state,
                         char (&name)[kCrewVesselNameSize]) const;
    int PrepareTransferLaunch(OBJHANDLE docked, const char* memberText, int age, int value, int pulse, int weight,
                              VESSELSTATUS& state, char (&name)[kCrewVesselNameSize]) const;
    // Gives a new transfer vessel its "U-Mm" point carrying (age, pulse, weight).
    int MarkTransferVessel(OBJHANDLE transferVessel, int age, int pulse, int weight) const;
};

const int kSpawnPrepared = 0;

// result = a * b for row-major 3x3 matrices; result may be a or b. Returns result.
MATRIX3& MultiplyMatrix3(MATRIX3& result, const MATRIX3& a, const MATRIX3& b);

// Reads the published values of a vessel's "UMmu" point number `index` among
// its child attachment points; false when that point is not "UMmu".
bool ReadUmmuPoint(const VESSEL& vessel, DWORD index, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot);
// True when the attachment id is exactly "UMmu" (case and terminator included).
bool IsUmmuPointId(const char* id);
// True when the attachment id is exactly "U-Mm".
bool IsCrewPointId(const char* id);

// A published number cut towards zero to an integer; values beyond the
// integer range (or not a number) cannot be seats or ages and give the
// nearest limit (0 for not a number) instead of an undefined conversion.
int TruncateToInt(double value);

// Checks that the crew add-on's module file can be opened: 1, else -999.
int CheckAddonInstalled();

}  // namespace crew

/*
 * Keeps one airlock port of a vessel and shares its state with other vessels through an attachment
 * point. The box, door state, reserved value and free seats travel as the nine numbers of the
 * point's three vectors, and a docked vessel's seats are read back from the same layout. ResetPort
 * must bind the vessel first and DefineBox must then create the point; until both have succeeded,
 * the value setters refuse. ScanForArrivals is driven by frame time and hands over to Scan when a
 * check is due.
 */
#include "AirlockPort.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "CrewModule.h"
#include "CrewText.h"
#include "Platform.h"

namespace crew {
namespace {

const char* const kAddonModuleFile = "modules\\UMmu.dll";
const int kArrivalNameCopyMax = 32;

// Port values at reset.
const int kDefaultArrivalWeight = 60;  // kg
const int kDefaultPublishedValue = 1000;

// Taking the array by reference fixes the expected id at four letters at compile time, and
// comparing the terminator too rejects longer ids that merely begin with it.
bool IdEquals(const char* id, const char (&expected)[5]) {
    // Five bytes: the four letters and the terminator, letter case included.
    // The comparison stops at the id's own terminator: a shorter id may sit
    // in a buffer of just its length.
    return id != nullptr && strncmp(id, expected, sizeof expected) == 0;
}

}  // namespace

int TruncateToInt(double value) {
    // Only NaN differs from itself. It and the two limits are handled first because casting a
    // double that int cannot hold is undefined; the rest drops its fraction, so 2.9 gives 2 and
    // -2.9 gives -2.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

bool IsUmmuPointId(const char* id) { return IdEquals(id, kUmmuPointId); }
bool IsCrewPointId(const char* id) { return IdEquals(id, kCrewPointId); }

int CheckAddonInstalled() {
    FILE* file = platform::OpenFile(kAddonModuleFile, "rb");
    if (file == nullptr) return kAddonMissing;
    fclose(file);
    return 1;
}

// The three vectors are written only when the id matches; on false they keep what the caller had
// in them.
bool ReadUmmuPoint(const VESSEL& vessel, DWORD index, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) {
    ATTACHMENTHANDLE point = vessel.GetAttachmentHandle(false, index);
    if (point == nullptr || !IsUmmuPointId(vessel.GetAttachmentId(point))) return false;
    vessel.GetAttachmentParams(point, pos, dir, rot);
    return true;
}

int AirlockPort::ResetPort(OBJHANDLE vessel) {
    // Clears every byte of the object, so the class must not gain virtual functions or members
    // that own memory. It also drops the attachment handle, so DefineBox has to run again before
    // the value setters work.
    memset(this, 0, sizeof *this);
    arrivalWeight = kDefaultArrivalWeight;
    reservedValue = kDefaultPublishedValue;
    freeSeats = kDefaultPublishedValue;
    // A random phase within one scan period: ports set up together scan on
    // different frames instead of all on the first one.
    scanTimer = oapiRand() * kScanInterval;
    ownHandle = vessel;
    ForgetArrivalCandidates();
    // When this returns early, ownVessel is still null from the clearing, which makes the later
    // calls refuse.
    if (CheckAddonInstalled() <= 0) return kAddonMissing;
    if (vessel == nullptr) return kPortRefused;
    ownVessel = oapiGetVesselInterface(vessel);
    return ownVessel != nullptr ? kPortDone : kPortRefused;
}

// Callers check both ownVessel and airlockAttachment first. The order of the nine values is a
// contract with readers in other vessels and must match the one DefineBox uses at creation.
void AirlockPort::Publish() const {
    ownVessel->SetAttachmentParams(airlockAttachment, _V(airlockBox[kXMin], airlockBox[kXMax], airlockBox[kYMin]),
                                   _V(airlockBox[kYMax], airlockBox[kZMin], airlockBox[kZMax]),
                                   _V(doorState, reservedValue, freeSeats));
}

int AirlockPort::DefineBox(int door, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    // All checks come before the first write, so a refused call leaves the previous box and door
    // in place. Equal bounds pass.
    if (xMax < xMin || yMax < yMin || zMax < zMin) return kPortRefused;
    if ((door != 0 && door != 1) || ownVessel == nullptr) return kPortRefused;
    doorState = door;
    airlockBox[kXMin] = xMin;
    airlockBox[kXMax] = xMax;
    airlockBox[kYMin] = yMin;
    airlockBox[kYMax] = yMax;
    airlockBox[kZMin] = zMin;
    airlockBox[kZMax] = zMax;
    // The point is created once and updated afterwards, so redefining the box does not add a
    // second one.
    if (airlockAttachment == nullptr) {
        airlockAttachment = ownVessel->CreateAttachment(false, _V(xMin, xMax, yMin), _V(yMax, zMin, zMax),
                                                        _V(doorState, reservedValue, freeSeats), kUmmuPointId,
                                                        false);
    } else {
        Publish();
    }
    return kPortDone;
}

int AirlockPort::SetDoorState(int state) {
    // Asking for the current state succeeds without publishing, even before a box exists: after a
    // reset, state 0 is accepted at once.
    if (state == doorState) return kPortDone;
    if ((state != 0 && state != 1) || airlockAttachment == nullptr || ownVessel == nullptr) return kPortRefused;
    doorState = state;
    Publish();
    return kPortDone;
}

int AirlockPort::SetReservedValue(int value) {
    if (airlockAttachment == nullptr || ownVessel == nullptr) return kPortRefused;
    reservedValue = value;
    Publish();
    return kPortDone;
}

int AirlockPort::SetFreeSeats(int seats) {
    if (airlockAttachment == nullptr || ownVessel == nullptr) return kPortRefused;
    freeSeats = seats;
    Publish();
    return kPortDone;
}

int AirlockPort::GetDoorState() const {
    if (airlockAttachment == nullptr || ownVessel == nullptr) return -1;
    return doorState;
}

OBJHANDLE AirlockPort::DockedVessel() const {
    if (ownVessel == nullptr) return nullptr;
    DOCKHANDLE dock = ownVessel->GetDockHandle(static_cast<UINT>(dockIndex));
    return dock != nullptr ? ownVessel->GetDockStatus(dock) : nullptr;
}

// Any break in the chain from dock to vessel to point gives -1. The first matching point decides,
// and its rot.z is where Publish puts freeSeats; a port of this class whose seats were never set
// reports 1000.
int AirlockPort::ReadDockedFreeSeats(int dock) const {
    if (airlockAttachment == nullptr || ownVessel == nullptr) return -1;
    DOCKHANDLE dockHandle = ownVessel->GetDockHandle(static_cast<UINT>(dock));
    if (dockHandle == nullptr) return -1;
    OBJHANDLE docked = ownVessel->GetDockStatus(dockHandle);
    if (docked == nullptr) return -1;
    const VESSEL* other = oapiGetVesselInterface(docked);
    if (other == nullptr) return -1;
    const DWORD points = other->AttachmentCount(false);
    for (DWORD i = 0; i < points; ++i) {
        VECTOR3 pos, dir, rot;
        if (ReadUmmuPoint(*other, i, pos, dir, rot)) return TruncateToInt(rot.z);
    }
    return -1;
}

// The scan's timer: every frame of every craft with its door open comes
// here, a scan (Arrivals.cpp) at most every kScanInterval.
int AirlockPort::ScanForArrivals() {
    scanTimer += oapiGetSimStep();
    if (!(scanTimer > kScanInterval)) return kScanNothing;
    // Restarts from zero before the door is looked at, so a closed door uses up its turn too and a
    // door opened just afterwards waits a full interval. However long the frame, one call makes at
    // most one scan.
    scanTimer = 0.0;
    if (doorState != 1) return kScanNothing;
    if (ownVessel == nullptr || ownHandle == nullptr) return kScanNotBound;
    return Scan();
}

void AirlockPort::CopyArrivalName(char* dst, int maxLen) const {
    if (dst == nullptr || maxLen <= 0) return;
    // The smaller of the two limits wins: a maxLen of 10 asks for 10 bytes, 100 for 32. The check
    // above keeps a negative length from becoming a huge size_t.
    const int count = maxLen < kArrivalNameCopyMax ? maxLen : kArrivalNameCopyMax;
    // arrivalName is always written zero-padded, so the bytes after a short
    // name are zeros and the copy stays inside the 40 bytes.
    CopyPadded(dst, arrivalName + kVesselPrefixLength, static_cast<size_t>(count));
}

}  // namespace crew

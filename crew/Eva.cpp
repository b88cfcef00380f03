// Members leaving the craft: EVA through the airlock (or a transfer when a
// vessel is docked, see Transfer.cpp) and ejection. The member's data goes to
// the new crew vessel through the handover file, written before the vessel is
// created; when that file cannot be written or the host creates nothing, the
// member stays aboard.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CrewInternal.h"
#include "CrewResults.h"
#include "CrewText.h"

namespace crew {
namespace {

// Values handed to a crew vessel are held to these; outside, the default.
// The age and pulse limits are the roster's own: whatever a member holds
// aboard comes back unchanged from an EVA or a transfer.
const int kHandoverAgeMax = 140, kHandoverAgeDefault = 41;        // years
const int kHandoverValueMax = 4000, kHandoverValueDefault = 100;
const int kHandoverPulseMax = 180, kHandoverPulseDefault = 60;
// Extra speed along the vessel's z axis per rad/s of spin about x and y, so
// that a member leaving a turning craft clears it. m/s per rad/s.
const double kSpinAllowance = 5.0;

int HoldOrDefault(int value, int high, int fallback) { return (value < 0 || value > high) ? fallback : value; }

VECTOR3 Add(const VECTOR3& a, const VECTOR3& b) { return _V(a.x + b.x, a.y + b.y, a.z + b.z); }

VECTOR3 ToVector(const double (&v)[3]) { return _V(v[0], v[1], v[2]); }

// Steps shared by EVA, transfer and ejection once the member passed the
// checks of the caller: spawn the vessel for the member in that slot, and on
// success take that very member off the roster, whoever else bears the name.
int SendMemberOut(CrewManager& crew, int slot, const VECTOR3& position, const VECTOR3& rotation,
                  const VECTOR3* velocityOffset) {
    if (slot < 0 || slot >= crew.crewCount) return kEvaNoSuchMember;
    const CrewMember& member = crew.roster[slot];
    char memberText[kHandoverTextSize];
    if (member.functionCode[0] != '\0') {
        snprintf(memberText, sizeof memberText, "%.4s-%.25s", member.functionCode, member.name);
    } else {
        snprintf(memberText, sizeof memberText, "%.25s", member.name);
    }
    crew.SelectEvaMesh(member.functionCode);
    const int spawned = OwnPort(crew)->SpawnCrewVessel(memberText, member.age, crew.evaValue, member.pulse,
                                                       static_cast<int>(member.weight), Module().evaMeshName,
                                                       &position, &rotation, velocityOffset);
    switch (spawned) {
        case kSpawnEva:
        case kSpawnTransfer:
            CopyText(crew.lastLeftName, sizeof crew.lastLeftName, member.name, sizeof member.name);
            RemoveMemberSlot(crew, slot);
            return spawned;
        case kSpawnDockedDoorClosed:
            return kEvaDockedAirlockClosed;
        case kSpawnNoUmmuPort:
            return kEvaDockedWithoutUmmu;
        case kSpawnNameTaken:
            return kEvaNameOutside;
        case kSpawnTransferVesselWaiting:
            return kEvaTransferWaiting;
        default:
            return kEvaFailed;
    }
}

// Checks that EVA and ejection share: readiness, the name, anyone aboard.
// Returns 1 to go on, else the result to give. A null name stands for a
// member chosen by slot.
int CheckLeaving(CrewManager& crew, const char* name, bool bySlot) {
    if (!IsReady(crew)) return kEvaFailed;
    if (!bySlot && (name == nullptr || strlen(name) > static_cast<size_t>(kQueryNameMax))) return kEvaNoSuchMember;
    if (crew.crewCount < 1) return kEvaNobodyAboard;
    crew.lastLeftName[0] = '\0';
    return 1;
}

// EVA, or a transfer when a vessel is docked, of the member in the slot (a
// slot of -1 stands for a name that is not aboard).
int LeaveThroughAirlock(CrewManager& crew, int slot) {
    if (crew.cachedDoorState == 0) return kEvaAirlockClosed;
    // Docked: the member goes to the docked vessel, if that one has room.
    AirlockPort* port = OwnPort(crew);
    if (VESSEL* own = oapiGetVesselInterface(crew.vesselHandle)) {
        DOCKHANDLE dock = own->GetDockHandle(static_cast<UINT>(port->dockIndex));
        if (dock != nullptr && own->GetDockStatus(dock) != nullptr) {
            const int seats = port->ReadDockedFreeSeats(port->dockIndex);
            if (seats == 0) return kEvaDockedFull;
            if (seats < 0) return kEvaDockedWithoutUmmu;
        }
    }
    return SendMemberOut(crew, slot, ToVector(crew.evaPosition), ToVector(crew.evaRotation), nullptr);
}

int Eject(CrewManager& crew, int slot) {
    AirlockPort* port = OwnPort(crew);
    port->SetSkipDockCheck(1);
    port->SetEjectFlag(1);
    const VECTOR3 velocity = ToVector(crew.ejectVelocity);
    const int result = SendMemberOut(crew, slot, ToVector(crew.ejectPosition), ToVector(crew.ejectRotation), &velocity);
    port->SetEjectFlag(0);
    port->SetSkipDockCheck(0);
    return result;
}

}  // namespace

void PrepareFreeFlight(VESSELSTATUS& state) {
    state.fuel = 1.0;
    state.eng_main = 0.0;
    state.eng_hovr = 0.0;
    state.status = 0;
}

MATRIX3& MultiplyMatrix3(MATRIX3& result, const MATRIX3& a, const MATRIX3& b) {
    MATRIX3 product;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            product.data[row * 3 + col] = a.data[row * 3 + 0] * b.data[0 * 3 + col] +
                                          a.data[row * 3 + 1] * b.data[1 * 3 + col] +
                                          a.data[row * 3 + 2] * b.data[2 * 3 + col];
        }
    }
    result = product;
    return result;
}

void AirlockPort::OrientCrewVessel(const VECTOR3& angles, OBJHANDLE vessel) const {
    VESSEL* crewVessel = oapiGetVesselInterface(vessel);
    if (crewVessel == nullptr) return;
    const double cx = cos(angles.x), sx = sin(angles.x);
    const double cy = cos(angles.y), sy = sin(angles.y);
    const double cz = cos(angles.z), sz = sin(angles.z);
    const MATRIX3 rx = _M(1, 0, 0, 0, cx, sx, 0, -sx, cx);
    const MATRIX3 ry = _M(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    const MATRIX3 rz = _M(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
    MATRIX3 r;
    crewVessel->GetRotationMatrix(r);
    MultiplyMatrix3(r, r, rx);
    MultiplyMatrix3(r, r, ry);
    MultiplyMatrix3(r, r, rz);
    crewVessel->SetRotationMatrix(r);
}

int AirlockPort::PrepareEvaLaunch(const char* memberText, int age, int value, int pulse, int weight,
                                  const char* meshText, const VECTOR3* position, const VECTOR3* velocityOffset,
                                  VESSELSTATUS& state, char (&name)[kCrewVesselNameSize]) const {
    VECTOR3 spin;
    ownVessel->GetAngularVel(spin);
    const double allowance = kSpinAllowance * (fabs(spin.x) + fabs(spin.y));
    ownVessel->GetStatus(state);
    PrepareFreeFlight(state);
    const VECTOR3 offset = velocityOffset != nullptr
                               ? _V(velocityOffset->x, velocityOffset->y, velocityOffset->z + allowance)
                               : _V(0, 0, allowance);
    VECTOR3 globalOffset;
    ownVessel->GlobalRot(offset, globalOffset);
    state.rvel = Add(state.rvel, globalOffset);
    ownVessel->Local2Rel(position != nullptr ? *position : _V(0, 0, 0), state.rpos);

    snprintf(name, sizeof name, "%s%s", kCrewVesselPrefix, memberText);
    HandoverRecord& record = Module().handover;
    CopyPadded(record.name, name, kHandoverTextSize);
    CopyPadded(record.mesh, "", kHandoverTextSize);
    CopyText(record.mesh, sizeof record.mesh, meshText, kHandoverTextMax);
    record.age = age;
    record.pulse = pulse;
    record.value = value;
    record.weight = weight;
    record.reserved = 0;
    record.ejected = ejectFlag;
    if (!WriteHandoverFile(kEvaHandoverFile, record)) return kSpawnHandoverNotWritten;
    return kSpawnPrepared;
}

int AirlockPort::SpawnCrewVessel(const char* memberText, int age, int value, int pulse, int weight,
                                 const char* meshText, const VECTOR3* position, const VECTOR3* rotation,
                                 const VECTOR3* velocityOffset) {
    age = HoldOrDefault(age, kHandoverAgeMax, kHandoverAgeDefault);
    value = HoldOrDefault(value, kHandoverValueMax, kHandoverValueDefault);
    pulse = HoldOrDefault(pulse, kHandoverPulseMax, kHandoverPulseDefault);
    if (ownVessel == nullptr) return kSpawnNotBound;
    if (memberText == nullptr) memberText = "";

    const OBJHANDLE docked = (skipDockCheck == 0 && ownVessel->DockCount() != 0) ? DockedVessel() : nullptr;
    VESSELSTATUS state;
    memset(&state, 0, sizeof state);
    char name[kCrewVesselNameSize];
    const int prepared =
        docked != nullptr
            ? PrepareTransferLaunch(docked, memberText, age, value, pulse, weight, state, name)
            : PrepareEvaLaunch(memberText, age, value, pulse, weight, meshText, position, velocityOffset, state,
                               name);
    if (prepared != kSpawnPrepared) return prepared;

    ReplaceChar(name, ' ', '_');
    // A crew vessel's name is its member's name on the way back: a number
    // added to make it free would come back as another name. While another
    // object bears it (another member of that name outside), nobody leaves
    // under it.
    if (oapiGetObjectByName(name) != nullptr) return kSpawnNameTaken;
    const OBJHANDLE created = oapiCreateVessel(name, kCrewVesselClass, state);
    if (created == nullptr) return kSpawnHostRefused;
    ForgetArrivalCandidates();
    if (rotation != nullptr) OrientCrewVessel(*rotation, created);
    if (docked == nullptr) return kSpawnEva;
    const int marked = MarkTransferVessel(created, age, pulse, weight);
    if (marked == kSpawnTransfer) {
        const VESSEL* receiver = oapiGetVesselInterface(docked);
        HoldPendingTransfer(name, ownHandle, receiver != nullptr ? receiver->GetName() : "", Module().handover);
    }
    return marked;
}

}  // namespace crew

int CrewManager::EvaMember(const char* name) {
    const int check = crew::CheckLeaving(*this, name, false);
    if (check != 1) return check;
    return crew::LeaveThroughAirlock(*this, crew::FindMemberSlot(*this, name));
}

int CrewManager::EvaMemberInSlot(int slot) {
    const int check = crew::CheckLeaving(*this, nullptr, true);
    if (check != 1) return check;
    return crew::LeaveThroughAirlock(*this, slot);
}

int CrewManager::EjectMember(const char* name) {
    const int check = crew::CheckLeaving(*this, name, false);
    if (check != 1) return check;
    return crew::Eject(*this, crew::FindMemberSlot(*this, name));
}

int CrewManager::EjectMemberInSlot(int slot) {
    const int check = crew::CheckLeaving(*this, nullptr, true);
    if (check != 1) return check;
    return crew::Eject(*this, slot);
}

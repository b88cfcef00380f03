// Set-up of the crew manager: binding to its vessel and airlock port, the
// airlock box, and the setters the vessel uses during its set-up and later.
#include "CrewManager.h"

#include <cstring>

#include "CrewInternal.h"
#include "CrewResults.h"
#include "CrewText.h"
#include "InstallCheck.h"
#include "KeptLinesStore.h"

namespace {

// Values a manager takes at InitCrew.
const int kDefaultMaxCrew = 8;
const int kDefaultEvaValue = 100;
const double kDefaultEvaPosition[3] = {0.0, 0.0, 3.0};        // m, vessel frame
const double kDefaultEjectVelocity[3] = {0.0, 2.0, 0.0};      // m/s, vessel frame
const int kMaxCrewLimit = 100;
const int kLastPortIndex = crew::kAirlockPortCount - 1;
// A mesh name must fit the handover record's mesh field.
const size_t kEvaMeshMax = crew::kHandoverTextMax;

}  // namespace

int CrewManager::InitCrew(OBJHANDLE vessel) {
    using namespace crew;
    if (vessel == nullptr) return kInitNoVessel;
    CrewModuleData& module = Module();
    // Even without a port, crew lines this vessel cannot take are kept, and
    // their weight stays in its empty mass.
    vesselHandle = vessel;
    addonOutdated = 0;
    if (module.portsHandedOut >= kAirlockPortCount) {
        // Every port belongs to a live vessel of its own; sharing one would make
        // two vessels publish into the same attachment. This vessel goes without.
        warningDeadline = oapiGetSysTime() + kWarningPeriod;
        return kInitNoFreePort;
    }
    portIndex = module.nextPortIndex;
    const int reset = module.airlockPortTable[portIndex].ResetPort(vessel);
    if (reset != kPortDone) {
        warningDeadline = oapiGetSysTime() + kWarningPeriod;
        return reset;
    }
    warningDeadline = 0.0;
    if (ReadAddonVersion() < kRequiredAddonVersion) {
        addonOutdated = 1;
        warningDeadline = oapiGetSysTime() + kWarningPeriod;
    }
    if (module.nextPortIndex == 0) BuildIdentityCatalogue();

    const double deadline = warningDeadline;
    const int outdated = addonOutdated;
    const int port = portIndex;
    const KeptLines kept = keptLines;
    memset(this, 0, sizeof *this);
    keptLines = kept;
    maxCrew = kDefaultMaxCrew;
    loadMarker = -1;
    cachedDoorState = 1;
    evaValue = kDefaultEvaValue;
    CopyText(evaMesh, sizeof evaMesh, kDefaultEvaMesh, sizeof evaMesh - 1);
    memcpy(evaPosition, kDefaultEvaPosition, sizeof evaPosition);
    memcpy(ejectVelocity, kDefaultEjectVelocity, sizeof ejectVelocity);
    vesselHandle = vessel;
    portIndex = port;
    lastArrivedSlot = -1;
    warningDeadline = deadline;
    addonOutdated = outdated;

    setupState |= kSetupInitDone;
    module.nextPortIndex = module.nextPortIndex + 1 > kLastPortIndex ? kLastPortIndex : module.nextPortIndex + 1;
    ++module.portsHandedOut;
    return kInitDone;
}

void CrewManager::ReleaseCrew() {
    using namespace crew;
    FreeKeptLines(keptLines);
    if (vesselHandle == nullptr) return;
    // Nothing may reach this vessel through its port any more.
    if (AirlockPort* port = OwnPort(*this)) {
        port->ownVessel = nullptr;
        port->ownHandle = nullptr;
        port->pendingArrival = nullptr;
    }
    OrphanPendingTransfers(vesselHandle);
    vesselHandle = nullptr;
    setupState = 0;
}

int CrewManager::DefineAirlock(int door, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    crew::AirlockPort* port = crew::OwnPort(*this);
    if (port == nullptr) return 0;
    if (port->DefineBox(door, xMin, xMax, yMin, yMax, zMin, zMax) != crew::kPortDone) return 0;
    setupState |= crew::kSetupAirlockDone;
    cachedDoorState = door;
    port->SetFreeSeats(maxCrew);
    return 1;
}

int CrewManager::SetEvaPlacement(double px, double py, double pz, double rx, double ry, double rz) {
    if (!crew::IsReady(*this)) return 0;
    evaPosition[0] = px;
    evaPosition[1] = py;
    evaPosition[2] = pz;
    evaRotation[0] = rx;
    evaRotation[1] = ry;
    evaRotation[2] = rz;
    return 1;
}

int CrewManager::SetMaxCrew(int n) {
    if (!crew::IsReady(*this) || maxCrew < crewCount) return 0;
    // A limit below the crew aboard would publish a negative seat count.
    if (n < 1 || n > kMaxCrewLimit || n < crewCount) return 0;
    maxCrew = n;
    crew::PublishFreeSeats(*this);
    return 1;
}

int CrewManager::SetEvaMesh(const char* mesh) {
    if (!crew::IsReady(*this) || mesh == nullptr) return 0;
    // The mesh travels to the crew vessel in the handover record's mesh field.
    if (strlen(mesh) > kEvaMeshMax) return 0;
    crew::CopyText(evaMesh, sizeof evaMesh, mesh, sizeof evaMesh - 1);
    return 1;
}

int CrewManager::SetAirlockOpen(int state) {
    if (!crew::IsReady(*this)) return -1;
    crew::AirlockPort* port = crew::OwnPort(*this);
    port->SetDoorState(state);
    cachedDoorState = port->GetDoorState();
    return 1;
}

int CrewManager::IsAirlockOpen() {
    if (!crew::IsReady(*this)) return -1;
    cachedDoorState = crew::OwnPort(*this)->GetDoorState();
    return cachedDoorState;
}

// Runs in every frame of every craft; most frames have nothing to show.
void CrewManager::ShowInstallWarnings(const char* addonName) {
    if (crew::IsReady(*this) && !(warningDeadline > 0.0)) return;
    crew::ShowWarnings(*this, addonName);
}

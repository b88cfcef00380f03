// The host's global operations: clock, random numbers, the vessel list,
// objects and focus, masses.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/HostMath.h"
#include "world/World.h"

namespace sim {
const OBJHANDLE kReferenceBody = reinterpret_cast<OBJHANDLE>(static_cast<uintptr_t>(1));
const char* const kReferenceBodyName = "Ground";
}  // namespace sim

using sim::g_currentWorld;
using sim::VesselRec;
using sim::World;

double oapiGetSimTime() {
    World* w = g_currentWorld;
    return w ? w->simTime : 0.0;
}

double oapiGetSimStep() {
    World* w = g_currentWorld;
    return w ? w->dt : 0.0;
}

double oapiGetSysTime() {
    World* w = g_currentWorld;
    return w ? w->sysTime : 0.0;
}

// Uniform in [0, 1), from the world's seeded generator.
double oapiRand() {
    World* w = g_currentWorld;
    if (!w) return 0.0;
    return static_cast<double>(w->rng() >> 11) * (1.0 / 9007199254740992.0);
}

DWORD oapiGetVesselCount() {
    World* w = g_currentWorld;
    return w ? static_cast<DWORD>(w->live.size()) : 0;
}

OBJHANDLE oapiGetVesselByIndex(DWORD index) {
    World* w = g_currentWorld;
    if (!w || index >= w->live.size()) return nullptr;
    return w->Handle(*w->live[index]);
}

OBJHANDLE oapiGetVesselByName(const char* name) {
    World* w = g_currentWorld;
    VesselRec* v = w ? w->FindByName(name) : nullptr;
    return v ? w->Handle(*v) : nullptr;
}

VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel) {
    World* w = g_currentWorld;
    VesselRec* v = w ? w->Find(hVessel) : nullptr;
    return v ? v->iface.get() : nullptr;
}

// Objects are the vessels, the bodies and the flat world's reference.
OBJHANDLE oapiGetObjectByName(const char* name) {
    World* w = g_currentWorld;
    if (!w || !name) return nullptr;
    if (std::strcmp(name, sim::kReferenceBodyName) == 0) return sim::kReferenceBody;
    if (OBJHANDLE v = oapiGetVesselByName(name)) return v;
    const int body = sim::FindBody(name);
    return body >= 0 && std::strcmp(sim::BodyAt(body).name, name) == 0 ? sim::BodyHandle(body) : nullptr;
}

// Copies at most n - 1 characters and always terminates, like a bounded print.
void oapiGetObjectName(OBJHANDLE hObj, char* name, int n) {
    if (!name || n <= 0) return;
    World* w = g_currentWorld;
    const char* text = "";
    size_t length = 0;
    if (hObj == sim::kReferenceBody) {
        text = sim::kReferenceBodyName;
        length = std::strlen(text);
    } else if (VesselRec* v = w ? w->Find(hObj) : nullptr) {
        text = v->name.data();
        length = v->name.size();
    } else if (sim::BodyOfHandle(hObj) >= 0) {
        text = sim::BodyAt(sim::BodyOfHandle(hObj)).name;
        length = std::strlen(text);
    }
    const size_t copied = std::min(length, static_cast<size_t>(n) - 1);
    std::memcpy(name, text, copied);
    name[copied] = '\0';
}

void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3* pos) {
    if (!pos) return;
    World* w = g_currentWorld;
    if (VesselRec* v = w ? w->Find(hObj) : nullptr) {
        *pos = w->GlobalPos(*v);
        return;
    }
    const int body = sim::BodyOfHandle(hObj);
    *pos = body >= 0 && w ? w->Body(body).pos : sim::Zero3();
}

// Constructs the vessel, runs its clbkSetClassCaps and then applies the
// state. Refused (null) for an empty or taken name, a class that cannot be
// loaded, or a state the host cannot hold (it could not save it). The new
// vessel's callbacks start with the next frame.
OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status) {
    World* w = g_currentWorld;
    if (!w || !name || !classname) return nullptr;
    if (!sim::HoldableStatus(status)) return nullptr;
    std::string error;
    VesselRec* v = w->BeginVessel(name, classname, error);
    if (!v) return nullptr;
    w->ApplyStatus(*v, status);
    w->FinishVessel(*v);
    return w->Handle(*v);
}

bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget) {
    World* w = g_currentWorld;
    VesselRec* v = w ? w->Find(hVessel) : nullptr;
    return v && w->DeleteVessel(*v, hAlternativeCameraTarget);
}

OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel) {
    World* w = g_currentWorld;
    VesselRec* v = w ? w->Find(hVessel) : nullptr;
    if (!v) return nullptr;
    VesselRec* old = w->FocusVessel();
    w->SetFocus(v);
    return old ? w->Handle(*old) : nullptr;
}

OBJHANDLE oapiGetFocusObject() {
    World* w = g_currentWorld;
    VesselRec* v = w ? w->FocusVessel() : nullptr;
    return v ? w->Handle(*v) : nullptr;
}

double oapiGetEmptyMass(OBJHANDLE hVessel) {
    World* w = g_currentWorld;
    VesselRec* v = w ? w->Find(hVessel) : nullptr;
    return v ? v->def.emptyMass : 0.0;
}

void oapiSetEmptyMass(OBJHANDLE hVessel, double mass) {
    World* w = g_currentWorld;
    if (!std::isfinite(mass)) return;
    if (VesselRec* v = w ? w->Find(hVessel) : nullptr) v->def.emptyMass = mass;
}

// The world's vessel list: creation, deletion, lookups, focus and events.
#include <algorithm>
#include <cstring>

#include "world/HostMath.h"
#include "world/World.h"

namespace sim {

World::World(const Options& opts)
    : options(opts), dt(opts.dt), rng(opts.seed), forces(opts.twoBodyOnly ? TwoBodyOnly() : EveryForce()),
      integrator(opts.verletOnly ? VelocityVerlet : FlightIntegrator) {
    // Only the world's copy of the options gets the default folder; dt and the generator's seed
    // were taken from opts above.
    if (options.modulesDir.empty()) options.modulesDir = KORVAN_DEFAULT_MODULES_DIR;
}

World::~World() {
    // Vessel objects first, in list order, while their modules are loaded.
    while (!live.empty()) {
        // The name map holds raw pointers, so it is emptied before the records go. The outer loop
        // runs again if destroying an object put new vessels into live.
        byName.clear();
        for (auto& v : live) {
            // Makes DeleteVessel refuse these records if module code calls it during the teardown.
            // They end without a "deleted" event.
            v->deleted = true;
            graveyard.push_back(std::move(v));
        }
        live.clear();
        Flush();
    }
    modules.clear();
}

double VesselRec::Mass() const {
    double m = def.emptyMass;
    for (const PropellantRec& p : propellants) m += p.mass;
    return m;
}

const ThrusterGroupRec* VesselRec::Group(THGROUP_TYPE type) const {
    for (const ThrusterGroupRec& g : groups)
        if (g.type == type) return &g;
    return nullptr;
}

VesselRec* World::FindByName(const char* name) const {
    if (!name) return nullptr;
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

namespace {

bool ValidVesselName(const std::string& name, std::string& error) {
    if (name.empty()) {
        error = "a vessel needs a name";
        return false;
    }
    // A saved name must read back the same: the reader ends it at ':' and
    // trims blanks and tabs around it.
    for (char c : name) {
        // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
        // signed and count as control characters.
        if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            error = "vessel name \"" + name + "\" may not contain ':', tabs, line breaks or other control characters";
            return false;
        }
    }
    // Blanks inside are fine: "KV 1" passes, "KV1 " does not. front() and back() need the check
    // for an empty name above.
    if (name.front() == ' ' || name.back() == ' ') {
        error = "vessel name \"" + name + "\" may not begin or end with a blank";
        return false;
    }
    return true;
}

}  // namespace

// First half of a creation: the vessel is constructed and listed but not announced. The caller can
// then apply its state before FinishVessel. Returns null with error filled.
VesselRec* World::BeginVessel(const std::string& name, const std::string& className, std::string& error) {
    if (!ValidVesselName(name, error)) return nullptr;
    if (FindByName(name.c_str())) {
        error = "a vessel named " + name + " already exists";
        return nullptr;
    }
    if (className.empty()) {
        error = "vessel " + name + " has no class";
        return nullptr;
    }
    VesselClass cls;
    if (!ResolveClass(className, cls, error)) return nullptr;

    auto rec = std::make_unique<VesselRec>();
    VesselRec& v = *rec;
    // The handle must exist before the object does, since init receives it.
    if (!handles.Assign(v)) {
        error = "no room for vessel " + name + ": too many vessels";
        return nullptr;
    }
    v.name = name;
    v.className = className;
    v.plainClass = cls.plain;
    v.flightModel = options.flightModel;
    v.createdAt = simTime;

    // Held until return: the callback below may delete this very vessel, and v.deleted is still
    // read after it, so the graveyard must not be emptied in between.
    CallGuard guard(*this);
    constructing = &v;
    VESSEL* obj = cls.init(Handle(v), v.flightModel);
    constructing = nullptr;
    if (!obj) {
        // The record dies on return, so its slot must be given back here or the table would keep a
        // pointer to freed memory.
        handles.Release(v);
        error = "class " + className + " did not create vessel " + name;
        return nullptr;
    }
    v.iface = std::unique_ptr<VESSEL, VesselDeleter>(obj, VesselDeleter{cls.exit});
    v.v3 = dynamic_cast<VESSEL3*>(obj);
    live.push_back(std::move(rec));
    byName[v.name] = &v;
    // Called only once the vessel is in live and byName, so the callback can already look it up by
    // name.
    if (v.v3) v.v3->clbkSetClassCaps(nullptr);
    if (v.deleted) {
        error = "vessel " + name + " was deleted while it was set up";
        return nullptr;
    }
    return &v;
}

// Second half of a creation. A vessel deleted before this point emits no "deleted" event, because
// "created" was never sent. The first vessel finished while nothing has the focus takes it.
void World::FinishVessel(VesselRec& v) {
    v.announced = true;
    Emit("created", v.name, v.className);
    if (focus == 0) SetFocus(&v);
}

bool World::DeleteVessel(VesselRec& v, OBJHANDLE alternativeFocus) {
    if (v.deleted) return false;
    auto it = std::find_if(live.begin(), live.end(), [&](const std::unique_ptr<VesselRec>& p) { return p.get() == &v; });
    if (it == live.end()) return false;

    Unlink(v);
    v.deleted = true;
    byName.erase(v.name);
    // The record moves to the graveyard rather than being freed, so v stays usable for the event
    // and the focus test below.
    graveyard.push_back(std::move(*it));
    live.erase(it);
    if (v.announced) Emit("deleted", v.name, v.className);

    if (focus == v.id) {
        VesselRec* next = Find(alternativeFocus);
        if (!next && !live.empty()) next = live.front().get();
        // Cleared first, so that no focus remains when the last vessel goes. In that case no
        // "focus" event is sent.
        focus = 0;
        if (next) SetFocus(next);
    }
    // Inside a module call the object may still be running its own code, so its destruction waits.
    // After a flush here v is gone.
    if (callDepth == 0) Flush();
    return true;
}

void World::Flush() {
    // Destroying an object may run module code that deletes further vessels;
    // those are destroyed in the next round.
    while (!graveyard.empty()) {
        std::vector<std::unique_ptr<VesselRec>> dying;
        dying.swap(graveyard);
        // Keeps a DeleteVessel called from a destructor from starting a nested Flush; its victim
        // lands in the emptied graveyard for the next round.
        ++callDepth;
        for (auto& v : dying) v->iface.reset();
        --callDepth;
        // Handles are released after all objects of the round are destroyed, but before dying
        // frees the records the table points to.
        for (auto& v : dying) handles.Release(*v);
    }
}

void World::SetFocus(VesselRec* v) {
    uintptr_t id = v ? v->id : 0;
    if (id == focus) return;
    focus = id;
    Emit("focus", v ? v->name : std::string(), v ? v->name : std::string());
}

void World::Emit(const char* kind, const std::string& vessel, const std::string& text, int value) {
    EmitAt(simTime, kind, vessel, text, value);
}

void World::EmitAt(double when, const char* kind, const std::string& vessel, const std::string& text, int value) {
    if (!sink) return;
    Event e;
    e.simTime = when;
    e.frame = frame;
    e.kind = kind;
    e.vessel = vessel;
    e.text = text;
    e.value = value;
    sink(e);
}

void World::CheckDebugLine() {
    const size_t size = UserInterfaceState::kDebugSize;
    // Text that fills the whole buffer would otherwise leave strcmp without an end to stop at.
    ui.debugLine[size - 1] = '\0';
    // Only a change is reported, so a line rewritten identically each frame gives one event;
    // clearing it gives one with empty text.
    if (std::strcmp(ui.debugLine, ui.lastDebugLine) == 0) return;
    std::memcpy(ui.lastDebugLine, ui.debugLine, size);
    Emit("debug", std::string(), std::string(ui.lastDebugLine));
}

}  // namespace sim

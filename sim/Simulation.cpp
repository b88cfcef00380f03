// The host's C++ interface for the runner and the tests.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "api/Forecast.h"
#include "api/VesselAnimation.h"
#include "korvan/Simulation.h"
#include "ModuleLoader.h"
#include "scenario/Scenario.h"
#include "world/Assembly.h"
#include "world/Bodies.h"
#include "world/BodyStates.h"
#include "world/HostMath.h"
#include "world/Motion.h"
#include "world/World.h"

namespace sim {

// Holds the World that the methods of Simulation work on; they add checks, names and error texts
// around it and keep no state of their own. Calls that name a vessel look it up afresh each time,
// so no VesselRec pointer outlives a call. Setters test their input before they write, so that a
// refused call leaves the vessel as it was.
struct Simulation::Impl {
    explicit Impl(const Options& o) : world(o) {}
    World world;
};

namespace {

VECTOR3 ToV(const Vec3& v) { return _V(v.x, v.y, v.z); }
Vec3 FromV(const VECTOR3& v) { return Vec3{v.x, v.y, v.z}; }

// Callers ask this before the range checks below, so that a NaN gets the message about numbers and
// not the one about limits.
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A state set from outside stays within what a scenario may give, so that
// it saves to a file that loads again.
bool PositionHeld(const VECTOR3& rel, Error& err) {
    // The limit itself is allowed. A NaN length compares false and is refused too, which matters
    // in Place, where the sum is tested and not only the input.
    if (Length(rel) <= kPositionLimit) return true;
    err.message = "position lies beyond 1e14 m from the centre of the vessel's frame";
    return false;
}
bool VelocityHeld(const Vec3& vel, Error& err) {
    if (Length(ToV(vel)) <= kVelocityLimit) return true;
    err.message = "velocity beyond 1e8 m/s";
    return false;
}

// Writes err only when the name is unknown. Callers that need two vessels look up the second only
// if the first was found, so the message names the first one missing.
VesselRec* Named(const World& w, const std::string& name, Error& err) {
    VesselRec* v = w.FindByName(name.c_str());
    if (!v) err.message = "no vessel named " + name;
    return v;
}

// A vessel with a leader takes its motion from it, so the velocity setters refuse it here. The
// leader is kept as a number, 0 for none, and is cast back to a handle for the lookup; if that
// finds nothing, the message falls back to "another vessel".
bool NotFollowing(const World& w, const VesselRec& v, Error& err) {
    if (!v.follow.leader) return true;
    VesselRec* leader = w.Find(reinterpret_cast<OBJHANDLE>(v.follow.leader));
    err.message = v.name + " is docked to " + (leader ? leader->name : std::string("another vessel")) +
                  " and moves with it";
    return false;
}

struct GroupName {
    const char* name;
    THGROUP_TYPE type;
};
// The one table behind SetGroupLevel, ThrusterGroupNames and ThrusterGroupList: a row added here
// is accepted, listed and shown in the error text at once. Its order is the order of those lists.
const GroupName kGroups[] = {
    {"main", THGROUP_MAIN},         {"retro", THGROUP_RETRO},
    {"hover", THGROUP_HOVER},       {"pitchup", THGROUP_ATT_PITCHUP},
    {"pitchdown", THGROUP_ATT_PITCHDOWN}, {"yawleft", THGROUP_ATT_YAWLEFT},
    {"yawright", THGROUP_ATT_YAWRIGHT},   {"bankleft", THGROUP_ATT_BANKLEFT},
    {"bankright", THGROUP_ATT_BANKRIGHT}, {"right", THGROUP_ATT_RIGHT},
    {"left", THGROUP_ATT_LEFT},     {"up", THGROUP_ATT_UP},
    {"down", THGROUP_ATT_DOWN},     {"forward", THGROUP_ATT_FORWARD},
    {"back", THGROUP_ATT_BACK},
};

// Tests only that the level is finite. A level such as -0.5 or 2 passes and goes on unchanged to
// the vessel's SetThrusterLevel.
bool CheckLevel(double level, Error& err) {
    if (std::isfinite(level)) return true;
    err.message = "thrust level must be a number";
    return false;
}

}  // namespace

Simulation::Simulation(const Options& options) : impl_(std::make_unique<Impl>(options)) {
    // The newest simulation becomes the current one, even while an older one still lives.
    SetCurrentWorld(&impl_->world);
}

// Resolves the class first and then looks for its module among those loaded. A class that resolves
// without a module at that path fails with its own message. On failure info keeps what it held.
bool Simulation::ReadModuleInfo(const std::string& className, ModuleInfo& info, Error& err) {
    World& w = impl_->world;
    // The match below compares text, so this must be put together just as the loader writes
    // LoadedModule::path: directory, slash, class name, suffix.
    const std::string path = w.options.modulesDir + "/" + className + platform::kModuleSuffix;
    VesselClass cls;
    if (!w.ResolveClass(className, cls, err.message)) return false;
    const LoadedModule* module = nullptr;
    for (const auto& m : w.modules)
        if (m->path == path) module = m.get();
    if (!module) {
        err.message = "no module file " + path;
        return false;
    }
    // These types must agree with the functions the modules export: the cast from a bare symbol
    // checks nothing.
    typedef const char* (*DateFn)();
    typedef int (*VersionFn)();
    const auto date = reinterpret_cast<DateFn>(platform::ModuleSymbol(module->handle, "ModuleDate"));
    const auto version = reinterpret_cast<VersionFn>(platform::ModuleSymbol(module->handle, "GetModuleVersion"));
    // Starting from a fresh record keeps a date or version of an earlier call from showing for a
    // module that lacks the symbol.
    info = ModuleInfo();
    info.path = path;
    if (date) {
        const char* text = date();
        info.hasDate = true;
        // A std::string must not be built from a null pointer. A module that returns null still
        // counts as having a date, an empty one.
        info.date = text ? text : "";
    }
    if (version) {
        info.hasVersion = true;
        info.version = version();
    }
    return true;
}

Simulation::~Simulation() {
    // The vessels' destructors may call the host: they must see their own
    // world while it goes, and another simulation stays the current one.
    World* w = &impl_->world;
    // Read before the switch, as it decides what is put back at the end.
    World* previous = CurrentWorld();
    SetCurrentWorld(w);
    // Done by hand, since the member would otherwise go only after this body, when the current
    // world has already been switched back.
    impl_.reset();
    // If this world was the current one, putting it back would leave a pointer to freed memory, so
    // there is then no current world.
    SetCurrentWorld(previous == w ? nullptr : previous);
}

void Simulation::RegisterClass(const std::string& className, ClassInitFn init, ClassExitFn exit) {
    // Registering a name again replaces its earlier entry.
    impl_->world.registered[className] = VesselClass{init, exit, false};
}

void Simulation::SetEventSink(std::function<void(const Event&)> sink) { impl_->world.sink = std::move(sink); }

bool Simulation::LoadScenarioFile(const std::string& path, Error& err) {
    std::string text;
    if (!ReadTextFile(path, text, err.message)) return false;
    return LoadScenarioText(text, path, err);
}

bool Simulation::LoadScenarioText(const std::string& text, const std::string& sourceName, Error& err) {
    return LoadScenario(impl_->world, text, sourceName, err.message);
}

bool Simulation::SaveScenarioFile(const std::string& path, Error& err) {
    return WriteTextFile(path, SaveScenarioText(), err.message);
}

std::string Simulation::SaveScenarioText() { return SaveScenario(impl_->world); }

bool Simulation::SavedLines(const std::string& vessel, std::vector<std::pair<std::string, std::string>>& lines) {
    // Cleared before the lookup, so an unknown vessel gives false and an empty list, not the lines
    // of an earlier call.
    lines.clear();
    VesselRec* v = impl_->world.FindByName(vessel.c_str());
    if (!v) return false;
    std::vector<VesselLine> saved;
    SaveVesselLines(impl_->world, *v, saved);
    for (const VesselLine& l : saved) lines.emplace_back(l.keyword, l.value);
    return true;
}

void Simulation::SetDt(double dt) {
    // Zero, negative, infinite and NaN steps are dropped without a word and the old step stays;
    // Dt() tells which one holds.
    if (dt > 0 && std::isfinite(dt)) impl_->world.dt = dt;
}
double Simulation::Dt() const { return impl_->world.dt; }
void Simulation::Step() { impl_->world.Step(); }
double Simulation::SimTime() const { return impl_->world.simTime; }
double Simulation::Mjd() const { return impl_->world.Mjd(); }
long Simulation::Frame() const { return impl_->world.frame; }

void Simulation::SetGravity(double g) {
    // Only NaN and infinities are dropped. Zero and negative values are taken as given.
    if (std::isfinite(g)) impl_->world.gravity = g;
}
double Simulation::Gravity() const { return impl_->world.gravity; }

// The position is checked before BeginVessel, so that a refused one leaves no half-made vessel in
// the world.
bool Simulation::Spawn(const std::string& name, const std::string& className, const Vec3& pos, Error& err) {
    World& w = impl_->world;
    if (!Finite(pos)) {
        err.message = "position must be numbers";
        return false;
    }
    if (!PositionHeld(ToV(pos), err)) return false;
    // Lives until the return, so that it spans both the start and the finish of the vessel.
    CallGuard guard(w);
    VesselRec* v = w.BeginVessel(name, className, err.message);
    if (!v) return false;
    // Set between BeginVessel and FinishVessel, so that the vessel already stands in its place
    // when it is finished.
    v->motion.r_VB_G = ToV(pos);
    w.SetDown(*v);
    w.FinishVessel(*v);
    return true;
}

bool Simulation::Delete(const std::string& name, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, name, err);
    if (!v) return false;
    CallGuard guard(w);
    return w.DeleteVessel(*v, nullptr);
}

bool Simulation::Exists(const std::string& name) const { return impl_->world.FindByName(name.c_str()) != nullptr; }

// The names come in the order of the live list, which InfoAt and FlightAt index too: entry i names
// the vessel at index i until vessels are added or removed.
std::vector<std::string> Simulation::VesselNames() const {
    std::vector<std::string> names;
    for (const auto& v : impl_->world.live) names.push_back(v->name);
    return names;
}

namespace {

// A text copied only where it differs: the trace fills one record with
// vessel after vessel, most of them of the class, and with the attachment
// points, of the vessel before. True when it differed.
bool CopyChanged(std::string& out, const std::string& text) {
    if (out == text) return false;
    out = text;
    return true;
}

// The bits of a value, to tell -0 from 0 and a NaN from itself: a trace
// row shows them apart. (Compared as whole words, which the compiler keeps
// inline, unlike a call of memcmp.)
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
// Lets FillList compare lists of char with the same code as lists of double.
uint64_t Bits(char value) { return static_cast<unsigned char>(value); }

// Copies a value and tells whether its bits differ from what was there.
bool CopyBits(double& out, double value) {
    // Must be worked out before the store below, which overwrites the old value.
    const bool changed = Bits(out) != Bits(value);
    out = value;
    return changed;
}
bool CopyBits(Vec3& out, const Vec3& value) {
    // The XOR of equal words is 0, and the OR keeps any bit that differs on any axis. Going from
    // 0.0 to -0.0 differs in the sign bit alone and so counts as a change, though == would call
    // them equal.
    const uint64_t differ = (Bits(out.x) ^ Bits(value.x)) | (Bits(out.y) ^ Bits(value.y)) | (Bits(out.z) ^ Bits(value.z));
    out = value;
    return differ != 0;
}

// Fills a list from one field of each record (through plain pointers: a
// store through a vector's element would make the compiler load its size
// and data again at every element). True when a value's bits or the
// length differ from what the list held.
template <typename T, typename Rec, typename Read>
bool FillList(std::vector<T>& out, const std::vector<Rec>& records, Read read) {
    const size_t n = records.size();
    // Taken before the resize, after which the old length is gone.
    const bool resized = out.size() != n;
    out.resize(n);
    T* value = out.data();
    const Rec* rec = records.data();
    uint64_t differ = 0;
    for (size_t i = 0; i < n; ++i) {
        const T v = read(rec[i]);
        differ |= Bits(value[i]) ^ Bits(v);
        value[i] = v;
    }
    // The length needs its own test. When {1, 0} becomes {1, 0, 0}, the new element starts as 0
    // and matches what is read, so differ stays 0 although the list has grown.
    return resized || differ != 0;
}

// Fills every field of out; its strings and lists are overwritten in place.
// True when anything a trace row shows (all but the attachment points, the
// angular velocity and the plain mark) differs bit for bit from what out
// held: the trace refills each vessel's last record and repeats its row when
// nothing changed.
bool FillInfo(const World& w, const VesselRec& v, VesselInfo& out) {
    bool changed = CopyChanged(out.name, v.name);
    // Here and below |= is used and not ||, which would skip the copy as soon as one field had
    // changed and leave old values in out.
    changed |= CopyChanged(out.className, v.className);
    out.plain = v.plainClass;
    // (The trace fills one record per vessel every frame: no text is
    // measured where nothing is to be copied.)
    if (v.body >= 0) {
        // A negative body index means that the vessel belongs to no body, and the name is then
        // left empty.
        changed |= CopyChanged(out.body, BodyAt(v.body).name);
    } else if (!out.body.empty()) {
        out.body.clear();
        changed = true;
    }
    changed |= CopyBits(out.pos, FromV(v.motion.r_VB_G));
    changed |= CopyBits(out.vel, FromV(v.motion.v_VB_G));
    // SetAngularVelocity applies the same conversion on the way in. A rate reads back as it was
    // set only as long as applying SimulatorRate twice gives the first value again.
    out.angVel = FromV(SimulatorRate(v.motion.w_V));
    uint64_t turned = 0;
    for (size_t k = 0; k < 9; ++k) {
        turned |= Bits(out.rotation[k]) ^ Bits(v.motion.R_VG.data[k]);
        out.rotation[k] = v.motion.R_VG.data[k];
    }
    // Compares the old contact flag, so it has to stand before the line that overwrites it.
    changed |= turned != 0 || out.groundContact != v.motion.groundContact;
    out.groundContact = v.motion.groundContact;
    const bool carried = CarriedOnGround(w, v);
    changed |= out.landedInAssembly != carried;
    out.landedInAssembly = carried;
    changed |= CopyBits(out.emptyMass, v.def.emptyMass);
    // Only the first propellant record is reported, or 0 if there is none: with 500 in the first
    // and 200 in the second, out gets 500.
    changed |= CopyBits(out.propellantMass, v.propellants.empty() ? 0.0 : v.propellants[0].mass);
    changed |= FillList(out.animStates, v.animations, [](const AnimationRec& a) { return a.state; });
    // A char and not a bool, as FillList writes through data(), which std::vector<bool> does not
    // have.
    changed |= FillList(out.meshVisible, v.meshes, [](const MeshRec& m) { return char(m.mode != MESHVIS_NEVER); });
    changed |= FillList(out.thrusterLevel, v.thrusters, [](const ThrusterRec& t) { return t.level; });
    changed |= FillList(out.thrusterMax, v.thrusters, [](const ThrusterRec& t) { return t.max0; });
    // Sized for both lists together; the loop then writes each entry in full, so nothing of the
    // vessel that filled the record before remains.
    out.attachments.resize(v.childPoints.size() + v.parentPoints.size());
    size_t i = 0;
    // Child points come first, then parent points, with i running on across both. Two child points
    // and one parent point fill entries 0 and 1 with toParent false and entry 2 with toParent
    // true.
    for (int side = 0; side < 2; ++side) {
        const auto& list = side == 0 ? v.childPoints : v.parentPoints;
        if (list.empty()) continue;
        for (const AttachmentRec& a : list) {
            AttachmentInfo& ai = out.attachments[i++];
            ai.toParent = side == 1;
            CopyChanged(ai.id, a.id);
            ai.pos = FromV(a.pos);
            ai.dir = FromV(a.dir);
            ai.rot = FromV(a.rot);
        }
    }
    return changed;
}

}  // namespace

bool Simulation::Info(const std::string& name, VesselInfo& out) const {
    const VesselRec* v = impl_->world.FindByName(name.c_str());
    if (!v) return false;
    FillInfo(impl_->world, *v, out);
    return true;
}

size_t Simulation::VesselCount() const { return impl_->world.live.size(); }

bool Simulation::InfoAt(size_t index, VesselInfo& out) const {
    bool changed = false;
    return InfoAt(index, out, changed);
}

// The flag compares against what out already held, so it means "changed since last time" only if
// the caller hands in the same record for the same vessel. Out of range, both out and changed stay
// as they were.
bool Simulation::InfoAt(size_t index, VesselInfo& out, bool& changed) const {
    const World& w = impl_->world;
    if (index >= w.live.size()) return false;
    changed = FillInfo(w, *w.live[index], out);
    return true;
}

bool Simulation::Flight(const std::string& name, FlightData& out) const {
    const VesselRec* v = impl_->world.FindByName(name.c_str());
    if (!v) return false;
    VesselFlightData(*v, out);
    return true;
}

bool Simulation::FlightAt(size_t index, FlightData& out) const {
    const World& w = impl_->world;
    if (index >= w.live.size()) return false;
    VesselFlightData(*w.live[index], out);
    return true;
}

// Puts one vessel at a point given in the other's own axes and gives it the other's body and
// velocity. All checks come before the first write.
bool Simulation::Place(const std::string& name, const std::string& other, const Vec3& local, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, name, err);
    VesselRec* o = v ? Named(w, other, err) : nullptr;
    if (!o) return false;
    if (v == o) {
        err.message = "cannot place " + name + " relative to itself";
        return false;
    }
    if (!Finite(local)) {
        err.message = "position must be numbers";
        return false;
    }
    // Turns the local offset into the frame's axes and adds the other's position. With the other
    // unturned at (100, 0, 0), a local (0, 0, 10) gives (100, 0, 10).
    const VECTOR3 pos = Mul(o->motion.R_VG, ToV(local)) + o->motion.r_VB_G;
    if (!PositionHeld(pos, err)) return false;
    // The position just worked out is measured in the other's frame, so the body has to change
    // together with it.
    v->body = o->body;
    v->motion.r_VB_G = pos;
    v->motion.v_VB_G = o->motion.v_VB_G;
    w.SetDown(*v);
    return true;
}

// The body is left alone, so pos counts in the frame the vessel already has. Place is the call
// that can change the frame.
bool Simulation::Move(const std::string& name, const Vec3& pos, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, name, err);
    if (!v) return false;
    if (!Finite(pos)) {
        err.message = "position must be numbers";
        return false;
    }
    if (!PositionHeld(ToV(pos), err)) return false;
    v->motion.r_VB_G = ToV(pos);
    w.SetDown(*v);
    return true;
}

// A resting vessel given a velocity that does not lift it slides along the ground.
bool Simulation::SetVelocity(const std::string& name, const Vec3& vel, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, name, err);
    // The order matters: NotFollowing takes a reference, so the null test has to come first.
    if (!v || !NotFollowing(w, *v, err)) return false;
    if (!Finite(vel)) {
        err.message = "velocity must be numbers";
        return false;
    }
    if (!VelocityHeld(vel, err)) return false;
    w.SetVelocity(*v, ToV(vel));
    return true;
}

bool Simulation::SetAngularVelocity(const std::string& name, const Vec3& avel, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, name, err);
    if (!v || !NotFollowing(w, *v, err)) return false;
    if (!Finite(avel)) {
        err.message = "angular velocity must be numbers";
        return false;
    }
    // Each axis is held to the limit by itself, not the length of the vector: 1e4 on all three
    // axes passes, though its length is about 1.7e4.
    if (!(std::fabs(avel.x) <= kMaxTurnRate && std::fabs(avel.y) <= kMaxTurnRate && std::fabs(avel.z) <= kMaxTurnRate)) {
        err.message = "angular velocity beyond 1e4 rad/s about an axis";
        return false;
    }
    v->motion.justLanded = false;
    v->motion.w_V = SimulatorRate(ToV(avel));
    // Docked followers take their motion from this vessel, so they are brought into line with the
    // new rate at once.
    w.SyncFollowers(*v);
    return true;
}

bool Simulation::Offset(const std::string& name, const std::string& other, Vec3& out) const {
    World& w = impl_->world;
    const VesselRec* v = w.FindByName(name.c_str());
    const VesselRec* o = w.FindByName(other.c_str());
    if (!v || !o) return false;
    // TMul turns from global axes into the other's own, the reverse of the Mul in Place.
    out = FromV(TMul(o->motion.R_VG, w.RelativePos(*v, *o)));
    return true;
}

// Gives the target body's position and velocity minus those of the body the vessel belongs to,
// with no turning of axes. A reference at x = 2 and a target at x = 5 give 3. It fails for a
// vessel with no body and for an unknown body name.
bool Simulation::BodyFromReference(const std::string& vessel, const std::string& body, Vec3& pos, Vec3& vel) const {
    World& w = impl_->world;
    const VesselRec* v = w.FindByName(vessel.c_str());
    const int target = FindBody(body);
    if (!v || v->body < 0 || target < 0) return false;
    const BodyState& from = w.Body(v->body);
    const BodyState& to = w.Body(target);
    pos = FromV(to.pos - from.pos);
    vel = FromV(to.vel - from.vel);
    return true;
}

bool Simulation::ForecastCoast(const std::string& vessel, double horizon, CoastForecast& out) const {
    World& w = impl_->world;
    const VesselRec* v = w.FindByName(vessel.c_str());
    // The sim:: is needed: inside this method the bare name would find the member and not the free
    // function. PressKey and the input box calls below do likewise.
    return v && sim::ForecastCoast(w, *v, horizon, out);
}

bool Simulation::RelativeVelocity(const std::string& name, const std::string& other, Vec3& out) const {
    World& w = impl_->world;
    const VesselRec* v = w.FindByName(name.c_str());
    const VesselRec* o = w.FindByName(other.c_str());
    if (!v || !o) return false;
    // The result is in the other vessel's axes, as in Offset.
    out = FromV(TMul(o->motion.R_VG, w.RelativeVel(*v, *o)));
    return true;
}

bool Simulation::HorizonOffset(const std::string& name, const std::string& other, Vec3& out) const {
    World& w = impl_->world;
    const VesselRec* v = w.FindByName(name.c_str());
    const VesselRec* o = w.FindByName(other.c_str());
    if (!v || !o) return false;
    const VECTOR3 global = w.RelativePos(*v, *o);
    // Without a body there is no horizon to measure against, so the offset is given in global axes
    // as it is.
    if (o->body < 0) {
        out = FromV(global);
        return true;
    }
    // East, up and north are the turning body's, where the other stands.
    const BodyState& b = w.Body(o->body);
    // Both vectors go into the turning body's axes first. The other's position fixes where east,
    // up and north point, and the offset is then split along them.
    out = FromV(HorizonVector(GlobalToTurning(b, o->motion.r_VB_G), GlobalToTurning(b, global)));
    return true;
}

bool Simulation::Dock(const std::string& a, const std::string& b, Error& err) {
    World& w = impl_->world;
    VesselRec* va = Named(w, a, err);
    VesselRec* vb = va ? Named(w, b, err) : nullptr;
    return vb && DockPair(w, *va, *vb, err.message);
}

bool Simulation::Undock(const std::string& a, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, a, err);
    if (!v) return false;
    // The first port alone decides whether the vessel counts as docked.
    if (!v->ports[0].other) {
        err.message = a + " is not docked";
        return false;
    }
    UndockPair(w, *v);
    return true;
}

const std::vector<std::string>& ThrusterGroupNames() {
    // Built from kGroups on the first call and kept, so the returned reference stays good for
    // later callers.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const GroupName& g : kGroups) out.push_back(g.name);
        return out;
    }();
    return names;
}

std::string ThrusterGroupList() {
    std::string list;
    // The brackets are needed, as + binds tighter than ?:. The separator is empty before the first
    // name, giving "main, retro, hover" and so on.
    for (const std::string& name : ThrusterGroupNames()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Two failures are kept apart: a name not in kGroups, answered with the list of names, and a known
// group that this vessel does not have. Names match by exact case.
bool Simulation::SetGroupLevel(const std::string& vessel, const std::string& group, double level, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, vessel, err);
    if (!v || !CheckLevel(level, err)) return false;
    for (const GroupName& g : kGroups) {
        if (group != g.name) continue;
        const ThrusterGroupRec* rec = v->Group(g.type);
        if (!rec) {
            err.message = vessel + " has no " + group + " thruster group";
            return false;
        }
        // Levels go through the vessel's interface, one thruster at a time, and not straight into
        // the records. A group with no thrusters succeeds and does nothing.
        for (int t : rec->thrusters) v->iface->SetThrusterLevel(IndexHandle(static_cast<size_t>(t)), level);
        return true;
    }
    err.message = "unknown thruster group \"" + group + "\" (" + ThrusterGroupList() + ")";
    return false;
}

bool Simulation::SetThrusterLevel(const std::string& vessel, int index, double level, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, vessel, err);
    if (!v || !CheckLevel(level, err)) return false;
    // Indices count from 0: with 3 thrusters, 0 to 2 are taken, and the message gives the count of
    // 3.
    if (index < 0 || static_cast<size_t>(index) >= v->thrusters.size()) {
        err.message = vessel + " has no thruster " + std::to_string(index) + " (it has " +
                      std::to_string(v->thrusters.size()) + ")";
        return false;
    }
    v->iface->SetThrusterLevel(IndexHandle(static_cast<size_t>(index)), level);
    return true;
}

bool Simulation::SetFocus(const std::string& name, Error& err) {
    World& w = impl_->world;
    VesselRec* v = Named(w, name, err);
    if (!v) return false;
    w.SetFocus(v);
    return true;
}

std::string Simulation::Focus() const {
    VesselRec* v = impl_->world.FocusVessel();
    return v ? v->name : std::string();
}

bool Simulation::PressKey(int keyCode, const std::vector<int>& modifiers, int& result, Error& err) {
    return sim::PressKey(impl_->world, keyCode, modifiers, result, err.message);
}

std::string Simulation::LastHudText() const { return impl_->world.ui.lastHudText; }

bool Simulation::LastHudPosition(int& x, int& y) const {
    const World& w = impl_->world;
    // Until a position has been drawn, x and y are left untouched.
    if (!w.ui.hud.drawn) return false;
    x = w.ui.hud.x;
    y = w.ui.hud.y;
    return true;
}

std::string Simulation::DebugLine() const {
    const World& w = impl_->world;
    // Takes the text up to the first zero byte, but at most kDebugSize characters, so a line that
    // fills the buffer with no closing zero does not run on past it.
    return std::string(w.ui.debugLine, strnlen(w.ui.debugLine, UserInterfaceState::kDebugSize));
}

std::string Simulation::InputBoxTitle() const {
    const World& w = impl_->world;
    // An empty result stands for a closed box, but also for an open one whose title is empty.
    return w.ui.inputBox.open ? w.ui.inputBox.title : std::string();
}

bool Simulation::AnswerInputBox(const std::string& text, bool& accepted, Error& err) {
    return sim::AnswerInputBox(impl_->world, text, accepted, err.message);
}

bool Simulation::EscapeInputBox(Error& err) { return sim::EscapeInputBox(impl_->world, err.message); }

int Simulation::Date2IntCalls() const { return impl_->world.date2IntCalls; }
int Simulation::BaseHudCalls() const { return impl_->world.ui.baseHudCalls; }

bool Simulation::AnimationComponents(const std::string& vessel, std::vector<ComponentState>& out) const {
    const VesselRec* v = impl_->world.FindByName(vessel.c_str());
    if (!v) return false;
    // The states are worked out from the vessel's record at each call. For an unknown vessel out
    // is not touched.
    EvaluateComponents(*v, out);
    return true;
}

}  // namespace sim

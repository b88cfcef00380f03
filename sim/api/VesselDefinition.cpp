// VESSEL operations by which a vessel defines itself: identity, physical
// figures, propellant, thrusters and their groups, exhausts and meshes.
#include <cmath>

#include "world/HostMath.h"
#include "world/World.h"

using sim::VesselRec;

VESSEL::VESSEL(OBJHANDLE h, int fmodel) : hVessel(h), flightmodel(static_cast<short>(fmodel)), record_(nullptr) {
    sim::World* w = sim::g_currentWorld;
    // The record is attached only while the world is constructing the vessel with this very
    // handle; in any other case record_ stays null.
    if (w && w->constructing && w->Handle(*w->constructing) == h) record_ = w->constructing;
}
VESSEL::~VESSEL() {}

OBJHANDLE VESSEL::GetHandle() const { return hVessel; }

// The pointer leads into the record's own string, so it must not be kept past a change of the name
// or the end of the record. Without a record the result is an empty text, not null.
const char* VESSEL::GetName() const {
    VesselRec* v = Record();
    return v ? v->name.c_str() : "";
}

const char* VESSEL::GetClassNameA() const {
    VesselRec* v = Record();
    return v ? v->className.c_str() : "";
}

int VESSEL::GetFlightModel() const { return flightmodel; }

// Like the other setters here, does nothing when there is no record.
void VESSEL::SetSize(double size) const {
    if (VesselRec* v = Record()) v->def.size = size;
}

// Values that are not finite numbers are refused, as by every setter of a
// level, state or mass: one would spread through the motion.
void VESSEL::SetEmptyMass(double m) const {
    if (!std::isfinite(m)) return;
    if (VesselRec* v = Record()) v->def.emptyMass = m;
}

// A result of 0 can also mean that there is no record.
double VESSEL::GetEmptyMass() const {
    VesselRec* v = Record();
    return v ? v->def.emptyMass : 0.0;
}

// The order of the four figures in cw is fixed: forward z, backward z, x, y.
void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const {
    if (VesselRec* v = Record()) {
        v->def.cw[0] = cw_z_pos;
        v->def.cw[1] = cw_z_neg;
        v->def.cw[2] = cw_x;
        v->def.cw[3] = cw_y;
        // What was known about the air's effect rested on the old coefficients, so it no longer
        // counts as known. SetRotDrag and CreateThruster clear the flag too.
        v->airActsKnown = false;
    }
}

void VESSEL::SetWingAspect(double aspect) const {
    if (VesselRec* v = Record()) v->def.wingAspect = aspect;
}

void VESSEL::SetWingEffectiveness(double eff) const {
    if (VesselRec* v = Record()) v->def.wingEffectiveness = eff;
}

void VESSEL::SetCrossSections(const VECTOR3& cs) const {
    if (VesselRec* v = Record()) v->def.crossSections = cs;
}

void VESSEL::SetRotDrag(const VECTOR3& rd) const {
    if (VesselRec* v = Record()) {
        v->def.rotDrag = rd;
        v->airActsKnown = false;
    }
}

void VESSEL::SetPitchMomentScale(double scale) const {
    if (VesselRec* v = Record()) v->def.pitchMomentScale = scale;
}

void VESSEL::SetBankMomentScale(double scale) const {
    if (VesselRec* v = Record()) v->def.bankMomentScale = scale;
}

void VESSEL::SetPMI(const VECTOR3& pmi) const {
    if (VesselRec* v = Record()) v->def.pmi = pmi;
}

void VESSEL::SetTrimScale(double scale) const {
    if (VesselRec* v = Record()) v->def.trimScale = scale;
}

void VESSEL::SetCameraOffset(const VECTOR3& co) const {
    if (VesselRec* v = Record()) v->def.cameraOffset = co;
}

void VESSEL::SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3) const {
    if (VesselRec* v = Record()) {
        // Marks the three points as set by the vessel; they are stored in the order given.
        v->def.hasTouchdown = true;
        v->def.touchdown[0] = pt1;
        v->def.touchdown[1] = pt2;
        v->def.touchdown[2] = pt3;
    }
}

void VESSEL::EnableTransponder(bool enable) const {
    if (VesselRec* v = Record()) v->def.transponder = enable;
}

// A negative initial mass means a full resource.
PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass, double efficiency) const {
    VesselRec* v = Record();
    if (!v) return nullptr;
    sim::PropellantRec p;
    // Must come before the mass, which is limited by this already corrected maximum.
    p.maxMass = maxmass < 0 ? 0 : maxmass;
    // With a maximum of 100, a mass of -1 gives 100, 150 gives 100 and 40 stays 40.
    p.mass = mass < 0 ? p.maxMass : (mass > p.maxMass ? p.maxMass : mass);
    p.efficiency = efficiency;
    v->propellants.push_back(p);
    // The handle stands for the position in the list. New resources go to the end, so handles
    // given out earlier keep their meaning.
    return sim::IndexHandle(v->propellants.size() - 1);
}

// An unknown handle reads as 0, just like an empty resource.
double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const {
    VesselRec* v = Record();
    sim::PropellantRec* p = v ? v->Propellant(ph) : nullptr;
    return p ? p->mass : 0.0;
}

// Kept within 0 and the resource's maximum.
void VESSEL::SetPropellantMass(PROPELLANT_HANDLE ph, double mass) const {
    VesselRec* v = Record();
    sim::PropellantRec* p = v ? v->Propellant(ph) : nullptr;
    // A value that is not finite leaves the old mass in place; the comparisons below would let a
    // NaN through.
    if (!p || !std::isfinite(mass)) return;
    p->mass = mass < 0 ? 0 : (mass > p->maxMass ? p->maxMass : mass);
}

double VESSEL::GetPropellantMaxMass(PROPELLANT_HANDLE ph) const {
    VesselRec* v = Record();
    sim::PropellantRec* p = v ? v->Propellant(ph) : nullptr;
    return p ? p->maxMass : 0.0;
}

// The propellant resource has to exist before the thruster that draws on it, since its handle is
// resolved here, once.
THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0, PROPELLANT_HANDLE hp,
                                       double isp0, double isp_ref, double p_ref) const {
    VesselRec* v = Record();
    if (!v) return nullptr;
    sim::ThrusterRec t;
    t.pos = pos;
    t.dir = dir;
    double len = sim::Length(dir);
    // The direction is kept as given and also at unit length: (0, 0, 2) gives (0, 0, 1). A zero
    // direction gives a zero vector instead of a division by zero.
    t.unitDir = len > 0 ? sim::operator*(dir, 1.0 / len) : sim::Zero3();
    t.max0 = maxth0;
    t.isp = isp0;
    t.ispRef = isp_ref;
    t.pRef = p_ref;
    size_t pi;
    // Stored as an index; -1 means that the thruster has no resource, which is also the outcome
    // for an unknown handle.
    t.propellant = sim::HandleIndex(hp, v->propellants.size(), pi) ? static_cast<int>(pi) : -1;
    v->thrusters.push_back(t);
    v->airActsKnown = false;
    return sim::IndexHandle(v->thrusters.size() - 1);
}

// The handle list is copied; unknown handles are left out. A second group of
// the same type replaces the first.
THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE thgt) const {
    VesselRec* v = Record();
    if (!v) return nullptr;
    sim::ThrusterGroupRec g;
    g.type = thgt;
    // A null list or a count of 0 or less gives a group without thrusters. With three handles of
    // which the second is unknown, the first and third are kept.
    for (int i = 0; th && i < nth; ++i) {
        size_t ti;
        if (sim::HandleIndex(th[i], v->thrusters.size(), ti)) g.thrusters.push_back(static_cast<int>(ti));
    }
    for (size_t i = 0; i < v->groups.size(); ++i) {
        if (v->groups[i].type == thgt) {
            // Replaced in its old place, so the group's handle stays the same and the other groups
            // do not move.
            v->groups[i] = g;
            return sim::IndexHandle(i);
        }
    }
    v->groups.push_back(g);
    return sim::IndexHandle(v->groups.size() - 1);
}

// Returns the exhaust's index. Without a record it returns 0, which is also the index of the first
// exhaust.
unsigned int VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3& pos,
                                const VECTOR3& dir, SURFHANDLE tex) const {
    VesselRec* v = Record();
    if (!v) return 0;
    sim::ExhaustRec e;
    size_t ti;
    // An exhaust whose thruster is unknown is still added, with -1 in place of the thruster's
    // index.
    e.thruster = sim::HandleIndex(th, v->thrusters.size(), ti) ? static_cast<int>(ti) : -1;
    e.lscale = lscale;
    e.wscale = wscale;
    e.pos = pos;
    e.dir = dir;
    e.texture = tex;
    v->exhausts.push_back(e);
    return static_cast<unsigned int>(v->exhausts.size() - 1);
}

double VESSEL::GetThrusterLevel(THRUSTER_HANDLE th) const {
    VesselRec* v = Record();
    sim::ThrusterRec* t = v ? v->Thruster(th) : nullptr;
    return t ? t->level : 0.0;
}

// Levels are kept within 0..1.
void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) const {
    VesselRec* v = Record();
    sim::ThrusterRec* t = v ? v->Thruster(th) : nullptr;
    // A level of 1.3 becomes 1 and -0.2 becomes 0; a value that is not finite leaves the old
    // level.
    if (t && std::isfinite(level)) t->level = level < 0 ? 0 : (level > 1 ? 1 : level);
}

double VESSEL::GetThrusterMax0(THRUSTER_HANDLE th) const {
    VesselRec* v = Record();
    sim::ThrusterRec* t = v ? v->Thruster(th) : nullptr;
    return t ? t->max0 : 0.0;
}

void VESSEL::SetThrusterMax0(THRUSTER_HANDLE th, double maxth0) const {
    VesselRec* v = Record();
    sim::ThrusterRec* t = v ? v->Thruster(th) : nullptr;
    // Only finiteness is checked here; unlike the level, the thrust is not limited to a range.
    if (t && std::isfinite(maxth0)) t->max0 = maxth0;
}

DWORD VESSEL::GetThrusterCount() const {
    VesselRec* v = Record();
    return v ? static_cast<DWORD>(v->thrusters.size()) : 0;
}

// Counts the thrusters the group kept, so handles that CreateThrusterGroup left out are missing
// from it. A type without a group gives 0.
DWORD VESSEL::GetGroupThrusterCount(THGROUP_TYPE thgt) const {
    VesselRec* v = Record();
    const sim::ThrusterGroupRec* g = v ? v->Group(thgt) : nullptr;
    return g ? static_cast<DWORD>(g->thrusters.size()) : 0;
}

// The index is the order in which meshes are added.
UINT VESSEL::AddMesh(MESHHANDLE hMesh, const VECTOR3* ofs) const {
    VesselRec* v = Record();
    if (!v) return 0;
    sim::MeshRec m;
    m.mesh = hMesh;
    // Without an offset the mesh sits at the vessel's origin.
    m.offset = ofs ? *ofs : sim::Zero3();
    v->meshes.push_back(m);
    return static_cast<UINT>(v->meshes.size() - 1);
}

// Takes the index that AddMesh returned, so the mesh has to be added first; an index past the end
// is ignored.
void VESSEL::SetMeshVisibilityMode(UINT idx, WORD mode) const {
    VesselRec* v = Record();
    if (v && idx < v->meshes.size()) v->meshes[idx].mode = mode;
}

// Links between vessels: docking port 0 and attachment points. Attachment
// vectors are kept exactly as written (other vessels read data out of them),
// never normalised.
#include "HostMath.h"
#include "HostModel.h"

using sim::VesselRec;

// Every vessel has one docking port, port 0.
UINT VESSEL::DockCount() const { return Record() ? 1 : 0; }

// Null for every n but 0. The handle is made from the port index alone, so it does not tell which
// vessel it came from.
DOCKHANDLE VESSEL::GetDockHandle(UINT n) const {
    return Record() && n == 0 ? sim::IndexHandle(0) : nullptr;
}

// The partner is kept as an id and looked up on each call. The result is null when nothing is
// docked, when the handle is not port 0, or when the lookup finds no vessel.
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE hDock) const {
    sim::World* w = sim::g_currentWorld;
    VesselRec* v = Record();
    size_t port;
    if (!w || !v || !sim::HandleIndex(hDock, 1, port) || !v->dock.other) return nullptr;
    VesselRec* other = w->Find(reinterpret_cast<OBJHANDLE>(v->dock.other));
    return other ? w->Handle(*other) : nullptr;
}

// Parent and child points sit in separate lists, and the handle is made from the list and the
// index: the third parent point gets index 2. Points are only appended here; inserting one earlier
// would make handles already given out mean other points.
ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir,
                                          const VECTOR3& rot, const char* id, bool loose) const {
    VesselRec* v = Record();
    if (!v) return nullptr;
    std::deque<sim::AttachmentRec>& list = toparent ? v->parentPoints : v->childPoints;
    sim::AttachmentRec a;
    a.pos = pos;
    a.dir = dir;
    a.rot = rot;
    a.id = id ? id : "";
    a.loose = loose;
    list.push_back(a);
    return sim::AttachmentHandle(toparent, list.size() - 1);
}

void VESSEL::SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos, const VECTOR3& dir,
                                 const VECTOR3& rot) const {
    VesselRec* v = Record();
    sim::AttachmentRec* a = v ? v->Attachment(attachment) : nullptr;
    if (!a) return;
    a->pos = pos;
    a->dir = dir;
    a->rot = rot;
}

void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
    VesselRec* v = Record();
    sim::AttachmentRec* a = v ? v->Attachment(attachment) : nullptr;
    if (!a) {
        // Without a matching record all three outputs become zero, so the caller does not read
        // leftovers.
        pos = dir = rot = _V(0, 0, 0);
        return;
    }
    pos = a->pos;
    dir = a->dir;
    rot = a->rot;
}

DWORD VESSEL::AttachmentCount(bool toparent) const {
    VesselRec* v = Record();
    if (!v) return 0;
    return static_cast<DWORD>(toparent ? v->parentPoints.size() : v->childPoints.size());
}

ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
    VesselRec* v = Record();
    if (!v) return nullptr;
    size_t count = toparent ? v->parentPoints.size() : v->childPoints.size();
    return i < count ? sim::AttachmentHandle(toparent, i) : nullptr;
}

// The pointer aims into the record's own string. Appending attachments leaves it valid, since
// push_back on a deque does not move existing elements; changing the id may not.
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE attachment) const {
    VesselRec* v = Record();
    sim::AttachmentRec* a = v ? v->Attachment(attachment) : nullptr;
    return a ? a->id.c_str() : nullptr;
}

namespace sim {

// Both vessels are checked before either is changed, so a refusal leaves both links as they were.
// On success a leads and b follows.
bool DockPair(World& w, VesselRec& a, VesselRec& b, std::string& error) {
    if (&a == &b) {
        error = "a vessel cannot dock to itself";
        return false;
    }
    for (VesselRec* v : {&a, &b}) {
        if (!v->dock.other) continue;
        VesselRec* other = w.Find(reinterpret_cast<OBJHANDLE>(v->dock.other));
        error = v->name + " is already docked to " + (other ? other->name : std::string("another vessel"));
        return false;
    }
    a.dock = DockRec();
    a.dock.other = b.id;
    b.dock = DockRec();
    b.dock.other = a.id;
    b.dock.follows = true;
    // The pose b has now is frozen in a's axes: with a unrotated at (10,0,0) and b at (10,0,5),
    // the offset is (0,0,5).
    b.dock.offset = TMul(a.motion.rot, b.motion.pos - a.motion.pos);
    b.dock.relRot = Mul(Transpose(a.motion.rot), b.motion.rot);
    w.SyncFollowers(a);
    return true;
}

// The vessel that followed keeps the velocity it had.
void UndockPair(World& w, VesselRec& a) {
    // The partner goes first, because a.dock.other is what finds it and the next line clears that.
    // Either vessel of the pair may be passed as a.
    if (VesselRec* other = w.Find(reinterpret_cast<OBJHANDLE>(a.dock.other))) other->dock = DockRec();
    a.dock = DockRec();
}

}  // namespace sim

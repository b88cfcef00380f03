// Links between vessels: docking ports and attachment points. Attachment
// vectors are kept exactly as written (other vessels read data out of them),
// never normalised.
#include "world/HostMath.h"
#include "world/World.h"

using sim::VesselRec;

// Every vessel has docking port 0, and the further ports its scenario names.
UINT VESSEL::DockCount() const {
    VesselRec* v = Record();
    return v ? static_cast<UINT>(v->ports.size()) : 0;
}

// Ports are numbered from 0, so n equal to DockCount already gives null.
DOCKHANDLE VESSEL::GetDockHandle(UINT n) const {
    VesselRec* v = Record();
    return v && n < v->ports.size() ? sim::IndexHandle(n) : nullptr;
}

OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE hDock) const {
    sim::World* w = sim::g_currentWorld;
    VesselRec* v = Record();
    size_t port;
    // HandleIndex fills in port, so it has to succeed before the port is read. A zero in other
    // means that nothing is docked there.
    if (!w || !v || !sim::HandleIndex(hDock, v->ports.size(), port) || !v->ports[port].other) return nullptr;
    // The port holds the other vessel's handle value, not a pointer to its record, so it is looked
    // up anew and a vessel that is not found gives null.
    VesselRec* other = w->Find(reinterpret_cast<OBJHANDLE>(v->ports[port].other));
    return other ? w->Handle(*other) : nullptr;
}

ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir,
                                          const VECTOR3& rot, const char* id, bool loose) const {
    VesselRec* v = Record();
    if (!v) return nullptr;
    // Parent and child points are numbered separately, so the handle carries the side as well as
    // the index. Adding at the end of a deque leaves the existing points where they are in memory.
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

// Changes only the vectors; the point keeps its id, its loose flag and its handle.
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
        // An unknown handle gives zero vectors, so the caller never reads unset ones.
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

// The text belongs to the point and must not be freed; an unknown handle gives null, not an empty
// text.
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE attachment) const {
    VesselRec* v = Record();
    sim::AttachmentRec* a = v ? v->Attachment(attachment) : nullptr;
    return a ? a->id.c_str() : nullptr;
}


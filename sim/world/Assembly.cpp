// Docked and attached vessels: engaging and freeing ports, and the groups
// that move as one body: the leader is integrated with the mass, thrust,
// torque and inertia of all members; every member keeps its pose in the
// leader's own axes (so the assembly holds together however the leader and
// its frame turn) and takes the leader's velocity.
#include "world/Assembly.h"

#include <cmath>
#include <unordered_map>

#include "world/HostMath.h"
#include "world/Motion.h"
#include "world/World.h"

namespace sim {

namespace {

std::string PartnerName(World& w, uintptr_t id) {
    VesselRec* other = w.Find(reinterpret_cast<OBJHANDLE>(id));
    return other ? other->name : std::string("another vessel");
}

void EnsurePort(VesselRec& v, int port) {
    if (v.ports.size() <= static_cast<size_t>(port)) v.ports.resize(static_cast<size_t>(port) + 1);
}

}  // namespace

void LinkPorts(VesselRec& a, int pa, VesselRec& b, int pb) {
    EnsurePort(a, pa);
    EnsurePort(b, pb);
    a.ports[static_cast<size_t>(pa)] = DockLink{b.id, pb};
    b.ports[static_cast<size_t>(pb)] = DockLink{a.id, pa};
}

bool DockPair(World& w, VesselRec& a, VesselRec& b, std::string& error) {
    if (&a == &b) {
        error = "a vessel cannot dock to itself";
        return false;
    }
    for (VesselRec* v : {&a, &b}) {
        if (!v->ports[0].other) continue;
        error = v->name + " is already docked to " + PartnerName(w, v->ports[0].other);
        return false;
    }
    LinkPorts(a, 0, b, 0);
    w.Regroup(a.follow.leader ? a.follow.leader : a.id);
    return true;
}

// The vessels that followed keep the velocity they had.
void UndockPair(World& w, VesselRec& a) {
    DockLink& link = a.ports[0];
    if (VesselRec* other = w.Find(reinterpret_cast<OBJHANDLE>(link.other))) {
        if (static_cast<size_t>(link.otherPort) < other->ports.size())
            other->ports[static_cast<size_t>(link.otherPort)] = DockLink();
    }
    link = DockLink();
    w.Regroup();
}

void World::Unlink(VesselRec& v) {
    bool linked = v.follow.leader != 0 || v.attached.parent != 0;
    for (DockLink& link : v.ports) {
        if (!link.other) continue;
        linked = true;
        if (VesselRec* other = Record(reinterpret_cast<OBJHANDLE>(link.other))) {
            if (static_cast<size_t>(link.otherPort) < other->ports.size() &&
                other->ports[static_cast<size_t>(link.otherPort)].other == v.id)
                other->ports[static_cast<size_t>(link.otherPort)] = DockLink();
        }
        link = DockLink();
    }
    v.attached = AttachLink();
    for (const auto& rec : live) {
        if (rec->attached.parent == v.id) {
            rec->attached = AttachLink();
            linked = true;
        }
        if (rec->follow.leader == v.id) linked = true;
    }
    v.follow = FollowRec();
    if (linked) Regroup();
}

namespace {

// A member placed from a pose of its own is at most this far from its
// leader; beyond, the pose cannot be one of partners that touch, and the
// member sits at its nominal place instead.
const double kFarthestPartner = 1000.0;  // m
// Poses a file gives at dates closer than this are of one date.
const double kSameDate = 1e-6;  // days (86 ms)

// Where a member sits when no pose of its own can be kept: touching the
// partner it is linked to (their centres the sum of their sizes apart),
// on the side named by the partner's port or attachment index, in the
// partner's own axes, turned as the partner is. The port geometry of plain
// classes is not known.
const VECTOR3 kNominalSides[] = {{{0, 0, 1}}, {{0, 0, -1}}, {{1, 0, 0}}, {{-1, 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}};
const size_t kNominalSideCount = sizeof kNominalSides / sizeof kNominalSides[0];

// A neighbour in an assembly and the index of the link on our side.
struct Neighbour {
    VesselRec* vessel;
    int side;
};

// A member's pose can be kept when it lies in the leader's frame, near it,
// and, while a file loads, the file gave both poses at one date. `apart` is
// the member's place less the leader's (global axes): where the file gave
// either by elements, at their epoch, since two orbits drift apart from it.
bool KeepsOwnPose(const VesselRec& m, const VesselRec& leader, VECTOR3& apart) {
    if (m.body != leader.body || !m.file.poseGiven || !leader.file.poseGiven) return false;
    if (!(std::fabs(m.file.poseDate - leader.file.poseDate) <= kSameDate)) return false;
    apart = m.file.poseAtEpoch || leader.file.poseAtEpoch ? m.file.poseRel - leader.file.poseRel : m.motion.r_VB_G - leader.motion.r_VB_G;
    return Dot(apart, apart) <= kFarthestPartner * kFarthestPartner;
}

}  // namespace

void World::Regroup(uintptr_t preferred) {
    // Neighbours by docking port and attachment, in both directions.
    std::unordered_map<uintptr_t, std::vector<Neighbour>> next;
    std::unordered_map<uintptr_t, int> followers;
    std::unordered_map<uintptr_t, size_t> order;  // place in the vessel list
    for (const auto& rec : live) {
        VesselRec& v = *rec;
        order[v.id] = order.size();
        for (size_t port = 0; port < v.ports.size(); ++port) {
            const DockLink& link = v.ports[port];
            VesselRec* other = link.other ? Find(reinterpret_cast<OBJHANDLE>(link.other)) : nullptr;
            if (other) next[v.id].push_back(Neighbour{other, static_cast<int>(port)});
        }
        if (VesselRec* parent = v.attached.parent ? Find(reinterpret_cast<OBJHANDLE>(v.attached.parent)) : nullptr) {
            next[v.id].push_back(Neighbour{parent, v.attached.id});
            next[parent->id].push_back(Neighbour{&v, v.attached.parentId});
        }
        if (v.follow.leader) ++followers[v.follow.leader];
    }
    std::unordered_map<uintptr_t, bool> seen;
    std::vector<VesselRec*> group;
    std::vector<std::pair<VesselRec*, Neighbour>> reached;  // member, reached from vessel by side
    std::unordered_map<uintptr_t, bool> placed;
    for (const auto& rec : live) {
        if (seen[rec->id]) continue;
        group.clear();
        group.push_back(rec.get());
        seen[rec->id] = true;
        for (size_t k = 0; k < group.size(); ++k) {
            auto it = next.find(group[k]->id);
            if (it == next.end()) continue;
            for (const Neighbour& n : it->second) {
                if (seen[n.vessel->id]) continue;
                seen[n.vessel->id] = true;
                group.push_back(n.vessel);
            }
        }
        // Group members are in the order found; the list order decides among equals.
        VesselRec* leader = nullptr;
        int bestFollowers = 0;
        for (VesselRec* m : group) {
            if (m->id == preferred) {
                leader = m;
                break;
            }
            auto f = followers.find(m->id);
            if (!m->follow.leader && f != followers.end() && f->second > bestFollowers) {
                leader = m;
                bestFollowers = f->second;
            }
        }
        if (!leader) {
            // The first in the list that is not attached as a child, else the first.
            for (VesselRec* m : group) {
                if (!leader || (!m->attached.parent && (leader->attached.parent || order[m->id] < order[leader->id])) ||
                    (m->attached.parent && leader->attached.parent && order[m->id] < order[leader->id]))
                    leader = m;
            }
        }
        leader->followers = static_cast<int>(group.size()) - 1;
        leader->follow = FollowRec();
        leader->assembly = AssemblyLoad();
        // Outward from the leader, so that a member placed next to its partner
        // finds the partner placed.
        reached.clear();
        placed.clear();
        placed[leader->id] = true;
        reached.push_back({leader, Neighbour{nullptr, 0}});
        for (size_t k = 0; k < reached.size(); ++k) {
            VesselRec* from = reached[k].first;
            auto it = next.find(from->id);
            if (it == next.end()) continue;
            for (const Neighbour& n : it->second) {
                if (placed[n.vessel->id]) continue;
                placed[n.vessel->id] = true;
                reached.push_back({n.vessel, Neighbour{from, n.side}});
            }
        }
        for (size_t k = 1; k < reached.size(); ++k) {
            VesselRec* m = reached[k].first;
            const Neighbour& via = reached[k].second;
            m->followers = 0;
            m->assembly = AssemblyLoad();
            FollowRec& f = m->follow;
            f.leader = leader->id;
            anyMembers = true;
            VECTOR3 apart;
            if (KeepsOwnPose(*m, *leader, apart)) {
                f.offset = TMul(leader->motion.R_VG, apart);
                f.relRot = Mul(Transpose(leader->motion.R_VG), m->motion.R_VG);
                if (m->file.poseAtEpoch || leader->file.poseAtEpoch) {
                    SyncFollower(*m, *leader);
                    continue;
                }
                // Its pose stands as it is (the next step carries it).
                m->motion.v_VB_G = leader->motion.v_VB_G;
                m->motion.w_V = TMul(f.relRot, leader->motion.w_V);
                m->motion.resting = m->motion.groundContact = m->motion.justLanded = false;
                continue;
            }
            const VesselRec& p = *via.vessel;
            const FollowRec partner = &p == leader ? FollowRec() : p.follow;
            const VECTOR3 side = kNominalSides[static_cast<size_t>(via.side) % kNominalSideCount];
            f.offset = partner.offset + Mul(partner.relRot, side * (p.def.size + m->def.size));
            f.relRot = partner.relRot;
            SyncFollower(*m, *leader);
        }
    }
}

VesselRec* LeaderOf(const World& w, const VesselRec& v) {
    return v.follow.leader ? w.Find(reinterpret_cast<OBJHANDLE>(v.follow.leader)) : nullptr;
}

bool CarriedOnGround(const World& w, const VesselRec& v) {
    const VesselRec* leader = v.follow.leader ? LeaderOf(w, v) : nullptr;
    return leader && leader->motion.groundContact;
}

void World::GatherAssemblies(double step) {
    for (const auto& rec : live) {
        VesselRec& m = *rec;
        if (!m.follow.leader) continue;
        VesselRec* leader = Find(reinterpret_cast<OBJHANDLE>(m.follow.leader));
        if (!leader) continue;
        VECTOR3 force, torque;
        VesselThrust(m, step, StaticPressure(*this, m), force, torque);
        const double mass = m.Mass();
        const MATRIX3& r = m.follow.relRot;  // member's axes to the leader's
        const VECTOR3& at = m.follow.offset;  // leader's axes, m
        AssemblyLoad& load = leader->assembly;
        const VECTOR3 f = Mul(r, force);
        load.mass += mass;
        load.force += f;
        load.torque += Mul(r, torque) + Cross(at, f);
        // Diagonal of the member's inertia about the leader's axes: its own
        // moments turned into them, and its mass at its offset.
        const VECTOR3 own = m.def.pmi * mass;
        const double sq[3][3] = {{r.m11 * r.m11, r.m12 * r.m12, r.m13 * r.m13},
                                 {r.m21 * r.m21, r.m22 * r.m22, r.m23 * r.m23},
                                 {r.m31 * r.m31, r.m32 * r.m32, r.m33 * r.m33}};
        load.inertia += _V(sq[0][0] * own.x + sq[0][1] * own.y + sq[0][2] * own.z + mass * (at.y * at.y + at.z * at.z),
                           sq[1][0] * own.x + sq[1][1] * own.y + sq[1][2] * own.z + mass * (at.x * at.x + at.z * at.z),
                           sq[2][0] * own.x + sq[2][1] * own.y + sq[2][2] * own.z + mass * (at.x * at.x + at.y * at.y));
    }
}

void JoinAssembly(VesselRec& leader, double& mass, VECTOR3& force, VECTOR3& torque, VECTOR3& pmi) {
    AssemblyLoad& load = leader.assembly;
    const double total = mass + load.mass;
    if (total > 0) pmi = (pmi * mass + load.inertia) * (1.0 / total);
    mass = total;
    force += load.force;
    torque += load.torque;
    load = AssemblyLoad();
}

}  // namespace sim

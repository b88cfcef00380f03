// Docked and attached vessels: engaging and freeing ports, and the groups
// that move as one.
#include <unordered_map>

#include "HostMath.h"
#include "HostModel.h"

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

void World::Regroup(uintptr_t preferred) {
    // Neighbours by docking port and attachment, in both directions.
    std::unordered_map<uintptr_t, std::vector<VesselRec*>> next;
    std::unordered_map<uintptr_t, int> followers;
    std::unordered_map<uintptr_t, size_t> order;  // place in the vessel list
    for (const auto& rec : live) {
        VesselRec& v = *rec;
        order[v.id] = order.size();
        for (const DockLink& link : v.ports) {
            VesselRec* other = link.other ? Find(reinterpret_cast<OBJHANDLE>(link.other)) : nullptr;
            if (other) next[v.id].push_back(other);
        }
        if (VesselRec* parent = v.attached.parent ? Find(reinterpret_cast<OBJHANDLE>(v.attached.parent)) : nullptr) {
            next[v.id].push_back(parent);
            next[parent->id].push_back(&v);
        }
        if (v.follow.leader) ++followers[v.follow.leader];
    }
    std::unordered_map<uintptr_t, bool> seen;
    std::vector<VesselRec*> group;
    for (const auto& rec : live) {
        if (seen[rec->id]) continue;
        group.clear();
        group.push_back(rec.get());
        seen[rec->id] = true;
        for (size_t k = 0; k < group.size(); ++k) {
            auto it = next.find(group[k]->id);
            if (it == next.end()) continue;
            for (VesselRec* n : it->second) {
                if (seen[n->id]) continue;
                seen[n->id] = true;
                group.push_back(n);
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
        for (VesselRec* m : group) {
            if (m == leader) {
                m->follow = FollowRec();
                continue;
            }
            m->followers = 0;
            FollowRec& f = m->follow;
            f.leader = leader->id;
            if (m->body == leader->body) {
                f.offset = TMul(leader->motion.rot, m->motion.pos - leader->motion.pos);
                f.relRot = Mul(Transpose(leader->motion.rot), m->motion.rot);
            } else {
                // Given in another body's frame: it joins the leader where it is.
                f.offset = Zero3();
                f.relRot = Identity3();
            }
            // Its pose stands as it is (the next step carries it); it moves as the leader does.
            m->body = leader->body;
            m->motion.vel = leader->motion.vel;
            m->motion.angVel = TMul(f.relRot, leader->motion.angVel);
            m->motion.resting = m->motion.groundContact = m->motion.justLanded = false;
        }
    }
}

}  // namespace sim

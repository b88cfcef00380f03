// Animations: their states, their components, and how far each component has
// moved. A component moves over its own state range of the animation; its
// turn is counted from the animation's initial state (the state in which the
// mesh is modelled) and it is carried along by its parent chain.
#include "api/VesselAnimation.h"

#include <cmath>

#include "world/HostMath.h"
#include "world/World.h"

using sim::VesselRec;

UINT VESSEL::CreateAnimation(double initial_state) const {
    VesselRec* v = Record();
    if (!v) return 0;
    sim::AnimationRec a;
    a.initial = initial_state;
    a.state = initial_state;
    v->animations.push_back(a);
    return static_cast<UINT>(v->animations.size() - 1);
}

// The host keeps the transform pointer; an unknown animation or parent gives null.
ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM* trans,
                                                        ANIMATIONCOMPONENT_HANDLE parent) const {
    VesselRec* v = Record();
    if (!v || anim >= v->animations.size()) return nullptr;
    sim::AnimComponentRec c;
    c.animation = anim;
    c.state0 = state0;
    c.state1 = state1;
    c.transform = trans;
    size_t pi;
    if (parent) {
        if (!sim::HandleIndex(parent, v->components.size(), pi)) return nullptr;
        c.parent = static_cast<int>(pi);
    }
    v->components.push_back(c);
    return sim::IndexHandle(v->components.size() - 1);
}

// The state is stored as given; components clamp their own progress. A
// state that is not a finite number is refused.
bool VESSEL::SetAnimation(UINT anim, double state) const {
    VesselRec* v = Record();
    if (!v || anim >= v->animations.size() || !std::isfinite(state)) return false;
    v->animations[anim].state = state;
    return true;
}

namespace sim {

namespace {

// How far through its range [s0, s1] a component is at animation state s.
double Progress(double s, double s0, double s1) {
    if (s0 == s1) return s >= s0 ? 1.0 : 0.0;
    double p = (s - s0) / (s1 - s0);
    return p < 0 ? 0 : (p > 1 ? 1 : p);
}

}  // namespace

void EvaluateComponents(const VesselRec& v, std::vector<ComponentState>& out) {
    out.clear();
    out.reserve(v.components.size());
    for (size_t i = 0; i < v.components.size(); ++i) {
        const AnimComponentRec& c = v.components[i];
        const AnimationRec& a = v.animations[c.animation];
        ComponentState cs;
        cs.animation = c.animation;
        cs.state0 = c.state0;
        cs.state1 = c.state1;
        cs.parent = c.parent;
        cs.progress = Progress(a.state, c.state0, c.state1);
        double moved = cs.progress - Progress(a.initial, c.state0, c.state1);

        MATRIX3 m = Identity3();
        VECTOR3 t = Zero3();
        if (c.transform && c.transform->Type() == MGROUP_TRANSFORM::ROTATE) {
            const MGROUP_ROTATE* r = static_cast<const MGROUP_ROTATE*>(c.transform);
            cs.angle = static_cast<double>(r->angle) * moved;
            m = AxisRotation(r->axis, cs.angle);
            t = r->ref - Mul(m, r->ref);
        }
        // Parents come before their children, so theirs are evaluated already.
        if (c.parent >= 0) {
            const ComponentState& p = out[static_cast<size_t>(c.parent)];
            MATRIX3 pm;
            for (int k = 0; k < 9; ++k) pm.data[k] = p.rotation[k];
            VECTOR3 pt = _V(p.offset.x, p.offset.y, p.offset.z);
            t = Mul(pm, t) + pt;
            m = Mul(pm, m);
        }
        for (int k = 0; k < 9; ++k) cs.rotation[k] = m.data[k];
        cs.offset.x = t.x;
        cs.offset.y = t.y;
        cs.offset.z = t.z;
        out.push_back(cs);
    }
}

}  // namespace sim

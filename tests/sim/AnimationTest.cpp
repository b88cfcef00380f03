// Animation components as the host evaluates them: progress over their own
// range, the turn counted from the modelled state, and the parent chain.
#include <cmath>

#include "SimTestSupport.h"

namespace {

const UINT kGroups[] = {0};

// Animation 0: a three-stage arm A -> B -> C over 0..0.4, 0.4..0.5, 0.5..1
// about z, and a part D over the whole range about an axis given unnormalised.
// Animation 1 (modelled at 0.5): a pod E about x. Animation 2: F rides on E.
class Arm : public VESSEL3 {
public:
    Arm(OBJHANDLE h, int fm)
        : VESSEL3(h, fm),
          a(0, kGroups, 1, _V(1, 0, 0), _V(0, 0, 1), static_cast<float>(90 * RAD)),
          b(0, kGroups, 1, _V(2, 0, 0), _V(0, 0, 1), static_cast<float>(30 * RAD)),
          c(0, kGroups, 1, _V(3, 0, 0), _V(0, 0, 1), static_cast<float>(60 * RAD)),
          d(0, kGroups, 1, _V(0, 0, 0), _V(0.5, -1, 1), static_cast<float>(55 * RAD)),
          e(0, kGroups, 1, _V(0, 0, 0), _V(1, 0, 0), static_cast<float>(-180 * RAD)),
          f(0, kGroups, 1, _V(0, 1, 0), _V(0, 1, 0), static_cast<float>(45 * RAD)) {
        UINT arm = CreateAnimation(0.0);
        ANIMATIONCOMPONENT_HANDLE ha = AddAnimationComponent(arm, 0.0, 0.4, &a);
        ANIMATIONCOMPONENT_HANDLE hb = AddAnimationComponent(arm, 0.4, 0.5, &b, ha);
        AddAnimationComponent(arm, 0.5, 1.0, &c, hb);
        AddAnimationComponent(arm, 0.0, 1.0, &d);
        UINT pod = CreateAnimation(0.5);
        ANIMATIONCOMPONENT_HANDLE he = AddAnimationComponent(pod, 0.0, 1.0, &e);
        UINT rider = CreateAnimation(0.0);
        AddAnimationComponent(rider, 0.0, 1.0, &f, he);
    }
    MGROUP_ROTATE a, b, c, d, e, f;
};

// Where a point ends up: rotation·p + offset.
VECTOR3 Apply(const sim::ComponentState& c, const VECTOR3& p) {
    const double* m = c.rotation;
    return _V(m[0] * p.x + m[1] * p.y + m[2] * p.z + c.offset.x, m[3] * p.x + m[4] * p.y + m[5] * p.z + c.offset.y,
              m[6] * p.x + m[7] * p.y + m[8] * p.z + c.offset.z);
}

class AnimationTest : public SimTest {
protected:
    void SetUp() override {
        Register<Arm>(S(), "Arm");
        Spawn("A", "Arm");
    }
    std::vector<sim::ComponentState> Components() {
        std::vector<sim::ComponentState> out;
        EXPECT_TRUE(S().AnimationComponents("A", out));
        return out;
    }
};

TEST_F(AnimationTest, StagesMoveOverTheirOwnRangesCarriedByTheirParents) {
    VESSEL* v = Iface("A");
    ASSERT_TRUE(v->SetAnimation(0, 0.45));
    std::vector<sim::ComponentState> c = Components();
    ASSERT_EQ(c.size(), 6u);
    const double progress[] = {1.0, 0.5, 0.0, 0.45};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i].progress, progress[i], 1e-12) << "component " << i;
    EXPECT_EQ(c[1].parent, 0);
    EXPECT_EQ(c[2].parent, 1);
    EXPECT_NEAR(c[1].angle, 15 * RAD, 1e-6);

    // A point of B's groups: B's own half turn about (2,0,0), then A's full
    // quarter turn about (1,0,0) carries it.
    double s = std::sin(15 * RAD), co = std::cos(15 * RAD);
    VECTOR3 q = Apply(c[1], _V(3, 0, 0));
    EXPECT_NEAR(q.x, 1 - s, 1e-6);
    EXPECT_NEAR(q.y, 1 + co, 1e-6);
    EXPECT_NEAR(q.z, 0, 1e-12);
    // C has not begun, yet it is carried by A and B: it goes where B goes.
    VECTOR3 r = Apply(c[2], _V(3, 0, 0));
    EXPECT_NEAR(r.x, q.x, 1e-12);
    EXPECT_NEAR(r.y, q.y, 1e-12);

    // An unnormalised axis turns about its direction and stays as given.
    VECTOR3 axis = _V(0.5, -1, 1);
    VECTOR3 onAxis = Apply(c[3], axis);
    EXPECT_NEAR(onAxis.x, axis.x, 1e-12);
    EXPECT_NEAR(onAxis.y, axis.y, 1e-12);
    EXPECT_NEAR(onAxis.z, axis.z, 1e-12);
    EXPECT_EQ(static_cast<Arm*>(v)->d.axis.x, 0.5);
}

TEST_F(AnimationTest, TurnCountsFromTheModelledStateAndCarriesChildren) {
    VESSEL* v = Iface("A");
    std::vector<sim::ComponentState> c = Components();
    EXPECT_NEAR(c[4].angle, 0, 1e-12);  // pod at its modelled state 0.5

    v->SetAnimation(1, 1.0);
    c = Components();
    EXPECT_NEAR(c[4].angle, -90 * RAD, 1e-6);
    // F's own animation has not moved, but the pod carries it.
    EXPECT_NEAR(c[5].progress, 0, 1e-12);
    VECTOR3 p = Apply(c[5], _V(0, 1, 0));
    EXPECT_NEAR(p.y, 0, 1e-6);
    EXPECT_NEAR(p.z, -1, 1e-6);

    v->SetAnimation(1, 0.0);
    EXPECT_NEAR(Components()[4].angle, 90 * RAD, 1e-6);
}

TEST_F(AnimationTest, StatesAreStoredAsGivenAndProgressIsClamped) {
    VESSEL* v = Iface("A");
    EXPECT_TRUE(v->SetAnimation(0, 2.5));
    EXPECT_FALSE(v->SetAnimation(7, 0.5));
    EXPECT_EQ(Info("A").animStates[0], 2.5);
    EXPECT_EQ(Components()[3].progress, 1.0);
    EXPECT_EQ(v->AddAnimationComponent(9, 0, 1, &static_cast<Arm*>(v)->a), nullptr);
}

}  // namespace

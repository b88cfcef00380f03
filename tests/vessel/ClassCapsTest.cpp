// Class set-up and animation definitions, as the host sees them.
#include <cmath>

#include "VesselFixture.h"

namespace {

// Compares each component within four units in the last place, without ending the test, so one run
// shows every component that is off; `what` tells the vectors apart in the output.
void ExpectVector(const VECTOR3& v, double x, double y, double z, const std::string& what) {
    EXPECT_DOUBLE_EQ(v.x, x) << what;
    EXPECT_DOUBLE_EQ(v.y, y) << what;
    EXPECT_DOUBLE_EQ(v.z, z) << what;
}

TEST_F(VesselTest, ClassCapsDefinesThePhysicalParameters) {
    StartOne();
    const sim::VesselDefinition& def = Record().def;
    EXPECT_DOUBLE_EQ(def.size, 3.0);
    EXPECT_DOUBLE_EQ(def.emptyMass, 8000.0);
    EXPECT_DOUBLE_EQ(def.cw[0], 0.9);
    EXPECT_DOUBLE_EQ(def.cw[3], 1.4);
    ExpectVector(def.pmi, 3.41, 4.3, 1.56, "PMI");
    ExpectVector(def.cameraOffset, 0.0, 0.87, 1.79, "camera");
    ExpectVector(def.touchdown[0], 0.0, -1.2345, 10.0, "touchdown 0");
    ExpectVector(def.touchdown[2], 5.0, -1.2345, -10.0, "touchdown 2");
    EXPECT_TRUE(def.transponder);
    ASSERT_EQ(Record().propellants.size(), 1u);
    EXPECT_DOUBLE_EQ(Record().propellants[0].maxMass, 10000.0);
    // Mass equal to maxMass: without a scenario line for it, the vessel starts with a full tank.
    EXPECT_DOUBLE_EQ(Record().propellants[0].mass, 10000.0);
}

TEST_F(VesselTest, ClassCapsCreates22ThrustersOnTheTankWithTheirMaxima) {
    StartOne();
    // Listed by creation order, which is also how the groups and exhausts in the later tests refer
    // to thrusters: entries 6 and 7, at 400000, are the hover pair.
    const double maxima[22] = {1e-16,  50000,  200000, 200000, 200000, 200000, 400000, 400000,
                               5000,   5000,   5000,   5000,   5000,   5000,   5000,   5000,
                               5000,   5000,   5000,   5000,   10000,  10000};
    const sim::VesselRec& rec = Record();
    ASSERT_EQ(rec.thrusters.size(), 22u);
    for (int i = 0; i < 22; ++i) {
        EXPECT_DOUBLE_EQ(rec.thrusters[i].max0, maxima[i]) << "thruster " << i;
        // Index 0 is the single propellant resource of the class, so all 22 thrusters draw on the
        // same tank.
        EXPECT_EQ(rec.thrusters[i].propellant, 0) << "thruster " << i;
        EXPECT_DOUBLE_EQ(rec.thrusters[i].isp, 200000.0) << "thruster " << i;
        EXPECT_DOUBLE_EQ(rec.thrusters[i].pRef, 101400.0) << "thruster " << i;
    }
    ExpectVector(rec.thrusters[4].pos, -1.6, 0, -1.705683, "retro 0");
    ExpectVector(rec.thrusters[4].dir, 0, 0, -1, "retro 0");
    ExpectVector(rec.thrusters[17].pos, -6, 0, 0, "attitude 17");
    ExpectVector(rec.thrusters[17].dir, 0, -1, 0, "attitude 17");

    const KORVAN3& v = Vessel();
    // The handles kept in the vessel must name the right creation index, or the craft would drive
    // another engine: hoverThrusters[1] is index 7, whose maximum above is 400000, while index 1
    // has only 50000.
    EXPECT_EQ(v.ffdsNullThruster, sim::IndexHandle(0));
    EXPECT_EQ(v.ffdsThruster, sim::IndexHandle(1));
    EXPECT_EQ(v.mainThrusters[1], sim::IndexHandle(3));
    EXPECT_EQ(v.retroThrusters[0], sim::IndexHandle(4));
    EXPECT_EQ(v.hoverThrusters[1], sim::IndexHandle(7));
}

// Thrusters belong to more than one group. Pitch up fires 8 and 9 and pitch down 10 and 11, while
// the up group pairs 8 with 11 and the down group 10 with 9, so a changed index affects both
// rotation and translation.
TEST_F(VesselTest, ClassCapsCreates15GroupsInOrderWithTheirMembers) {
    StartOne();
    struct Group {
        THGROUP_TYPE type;
        std::vector<int> members;
    };
    const Group expected[15] = {
        {THGROUP_MAIN, {2, 3}},          {THGROUP_RETRO, {4, 5}},          {THGROUP_HOVER, {6, 7}},
        {THGROUP_ATT_PITCHUP, {8, 9}},   {THGROUP_ATT_PITCHDOWN, {10, 11}}, {THGROUP_ATT_UP, {8, 11}},
        {THGROUP_ATT_DOWN, {10, 9}},     {THGROUP_ATT_YAWLEFT, {12, 13}},  {THGROUP_ATT_YAWRIGHT, {14, 15}},
        {THGROUP_ATT_LEFT, {12, 15}},    {THGROUP_ATT_RIGHT, {14, 13}},    {THGROUP_ATT_BANKLEFT, {16, 17}},
        {THGROUP_ATT_BANKRIGHT, {18, 19}}, {THGROUP_ATT_FORWARD, {20}},    {THGROUP_ATT_BACK, {21}},
    };
    const sim::VesselRec& rec = Record();
    ASSERT_EQ(rec.groups.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(rec.groups[i].type, expected[i].type) << "group " << i;
        // Compared as vectors, so the order of the members counts too: {10, 9} does not match {9,
        // 10}.
        EXPECT_EQ(rec.groups[i].thrusters, expected[i].members) << "group " << i;
    }
}

TEST_F(VesselTest, ClassCapsAddsFourExhaustsWithRetroFlamesWhereTheMainFlamesAre) {
    StartOne();
    const sim::VesselRec& rec = Record();
    ASSERT_EQ(rec.exhausts.size(), 4u);
    const int thrusters[4] = {2, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        const sim::ExhaustRec& e = rec.exhausts[i];
        EXPECT_EQ(e.thruster, thrusters[i]);
        EXPECT_DOUBLE_EQ(e.lscale, 0.05);
        EXPECT_DOUBLE_EQ(e.wscale, 1.0);
        // Even entries sit at x = -2 and odd ones at x = 2, so retro exhaust 2 shares its place
        // and direction with main exhaust 0, and exhaust 3 with 1.
        ExpectVector(e.pos, i % 2 == 0 ? -2 : 2, -0.275, -2.5, "exhaust " + std::to_string(i));
        ExpectVector(e.dir, 0, 0, -1, "exhaust " + std::to_string(i));
    }
}

// The vessel addresses its meshes by the index they got when added, so the order of the names is
// part of what is checked: crew meshes take 1 to 5, which makes crewMesh[4] index 5.
TEST_F(VesselTest, ClassCapsAddsTenMeshesOfWhichOnlyTheHullShows) {
    StartOne();
    const char* names[10] = {"KORVAN3b",    "KORVANPILOT",     "KORVANPASS1",    "KORVANPASS2",   "KORVANPASS3",
                             "KORVANPASS4", "KORVANBUBBLENEW", "KORVANHEXHAUST", "KORVANEXHAUST", "KORVANREXHAUST"};
    const sim::VesselRec& rec = Record();
    ASSERT_EQ(rec.meshes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sim::CurrentWorld()->MeshName(rec.meshes[i].mesh), names[i]) << "mesh " << i;
        EXPECT_EQ(rec.meshes[i].mode, i == 0 ? MESHVIS_ALWAYS : MESHVIS_NEVER) << "mesh " << i;
    }
    const KORVAN3& v = Vessel();
    EXPECT_EQ(v.mainMesh, 0u);
    EXPECT_EQ(v.crewMesh[4], 5u);
    EXPECT_EQ(v.bubbleMesh, 6u);
    EXPECT_EQ(v.hoverExhaustMesh, 7u);
    EXPECT_EQ(v.mainExhaustMesh, 8u);
    EXPECT_EQ(v.retroExhaustMesh, 9u);
}

// Covers both sides of the limit: flight model 1 must give exactly zero, and 0 must leave the
// scales alone.
TEST_F(VesselTest, MomentScalesAreZeroedOnlyFromFlightModelOne) {
    sim::Options realistic;
    realistic.flightModel = 1;
    StartOne("", realistic);
    EXPECT_EQ(Record().def.pitchMomentScale, 0.0);
    EXPECT_EQ(Record().def.bankMomentScale, 0.0);

    sim::Options easy;
    easy.flightModel = 0;
    // A vessel of another class in the same world supplies the defaults, so their figures need not
    // be repeated here.
    Start("KV1:KORVAN3\nEND\nPLAIN:Plain\nEND\n", easy);
    // Level 0 keeps the host's defaults, those of a vessel that sets nothing.
    EXPECT_EQ(Record("KV1").def.pitchMomentScale, Record("PLAIN").def.pitchMomentScale);
    EXPECT_EQ(Record("KV1").def.bankMomentScale, Record("PLAIN").def.bankMomentScale);
    // Without these two checks the comparisons above would also pass if both vessels had zero
    // scales.
    EXPECT_NE(Record("KV1").def.pitchMomentScale, 0.0);
    EXPECT_NE(Record("KV1").def.bankMomentScale, 0.0);
}

TEST_F(VesselTest, ANewVesselStartsAtRestWithThePodAnimationAtNeutral) {
    StartOne();
    const KORVAN3& v = Vessel();
    EXPECT_EQ(v.gearState, 0);
    EXPECT_EQ(v.seatState, 0);
    EXPECT_EQ(v.hyperAnimState, 0);
    EXPECT_EQ(v.ffdsState, 0);
    EXPECT_EQ(v.hyperMode, 0);
    EXPECT_EQ(v.enginePosition, 0.0);
    EXPECT_EQ(v.bubbleState, 1);
    EXPECT_DOUBLE_EQ(v.animSpeed, 0.25);
    const sim::VesselRec& rec = Record();
    ASSERT_EQ(rec.animations.size(), 8u);
    // The engine animation rests in the middle of its range, so an enginePosition of 0.0 goes with
    // state 0.5; the other seven start at the beginning of theirs.
    const double initial[8] = {0.5, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rec.animations[i].state, initial[i]) << "animation " << i;
}

// Animation components as defined: animation, range, parent, groups, angle.
struct ComponentFigures {
    // An offset from the vessel's engineAnim, not a handle: the comparison relies on the eight
    // animations being created one after another in this order.
    UINT anim;  // 0 engine, 1 hyper, 2 seats, 3..6 crew seats, 7 gear
    // The part of the animation's 0 to 1 range in which this component moves; before s0 it has not
    // begun, after s1 it is done.
    double s0, s1;
    // Index in the same component list, or -1 for none. A component is carried along by its
    // parent's motion.
    int parent;
    std::vector<UINT> groups;
    double angleDeg;
    // True when all vessels use one transform object, false when each vessel holds its own.
    bool shared;
};

// Two vessels are needed to tell shared transforms from owned ones. Components are compared by
// index because parents are given by index: adding one in the middle would shift the parents of
// those after it.
TEST_F(VesselTest, AnimationsHaveTheirComponentsWithParentsAndSharedTransforms) {
    Start("KV1:KORVAN3\nEND\nKV2:KORVAN3\nEND\n");
    // Entries 11 to 15 and 16 to 20 are the two gear legs. In each leg every stage has the one
    // before as parent and starts where that one ends (0.4, 0.5, 0.6, 0.7), and the second leg has
    // the angles of the first with the sign turned.
    const ComponentFigures expected[22] = {
        {0, 0, 1, -1, {8}, -180, false},     {1, 0, 1, 0, {9, 40}, -90, false},  {1, 0, 1, 0, {10, 41}, 90, false},
        {1, 0, 1, -1, {43, 1}, 55, true},    {1, 0, 1, -1, {42, 0}, 55, true},   {2, 0, 1, -1, {6, 36}, -90, true},
        {2, 0, 1, -1, {5, 35}, 90, true},    {3, 0, 1, -1, {17}, 270, true},     {4, 0, 1, -1, {19}, 270, true},
        {5, 0, 1, -1, {16}, 270, true},      {6, 0, 1, -1, {14}, 270, true},     {7, 0, 0.4, -1, {29}, 63, false},
        {7, 0.4, 0.5, 11, {30}, 30, false},  {7, 0.5, 0.6, 12, {31}, -60, false}, {7, 0.6, 0.7, 13, {32}, 90, false},
        {7, 0.7, 1, 14, {33}, 120, false},   {7, 0, 0.4, -1, {26}, -63, false},  {7, 0.4, 0.5, 16, {27}, -30, false},
        {7, 0.5, 0.6, 17, {28}, 60, false},  {7, 0.6, 0.7, 18, {25}, -90, false}, {7, 0.7, 1, 19, {24}, -120, false},
        {7, 0, 1, -1, {3}, -135, true},
    };
    const sim::VesselRec& one = Record("KV1");
    const sim::VesselRec& two = Record("KV2");
    ASSERT_EQ(one.components.size(), 22u);
    ASSERT_EQ(two.components.size(), 22u);
    // The address range of the first vessel's object, end excluded, used to tell whether a
    // transform is stored inside it.
    const char* objectBegin = reinterpret_cast<const char*>(&Vessel("KV1"));
    const char* objectEnd = objectBegin + sizeof(KORVAN3);
    for (int i = 0; i < 22; ++i) {
        const sim::AnimComponentRec& c = one.components[i];
        const ComponentFigures& e = expected[i];
        EXPECT_EQ(c.animation, Vessel("KV1").engineAnim + e.anim) << "component " << i;
        EXPECT_DOUBLE_EQ(c.state0, e.s0) << "component " << i;
        EXPECT_DOUBLE_EQ(c.state1, e.s1) << "component " << i;
        EXPECT_EQ(c.parent, e.parent) << "component " << i;
        // Must stop the test on failure, since the cast below is valid only for a rotation.
        ASSERT_EQ(c.transform->Type(), MGROUP_TRANSFORM::ROTATE) << "component " << i;
        const MGROUP_ROTATE& r = static_cast<const MGROUP_ROTATE&>(*c.transform);
        EXPECT_EQ(r.mesh, 0u) << "component " << i;
        EXPECT_EQ(std::vector<UINT>(r.grp, r.grp + r.ngrp), e.groups) << "component " << i;
        EXPECT_FLOAT_EQ(r.angle, static_cast<float>(e.angleDeg * RAD)) << "component " << i;
        // Shared transforms are the same objects for both vessels; owned
        // ones live inside each vessel object.
        const char* where = reinterpret_cast<const char*>(c.transform);
        // For a shared transform both pointers must be equal, for an owned one they must differ;
        // the same flag thus checks both cases.
        EXPECT_EQ(c.transform == two.components[i].transform, e.shared) << "component " << i;
        EXPECT_EQ(where >= objectBegin && where < objectEnd, !e.shared) << "component " << i;
    }
    // The two mirrored legs differ only in the x of the fourth stage's reference point.
    const MGROUP_ROTATE& g4 = static_cast<const MGROUP_ROTATE&>(*one.components[14].transform);
    const MGROUP_ROTATE& g9 = static_cast<const MGROUP_ROTATE&>(*one.components[19].transform);
    // The two values are not exact negatives of each other, so each is checked against its own
    // figure.
    EXPECT_DOUBLE_EQ(g4.ref.x, -0.9630339);
    EXPECT_DOUBLE_EQ(g9.ref.x, 0.961);
    // Axes are passed as written.
    const MGROUP_ROTATE& h3 = static_cast<const MGROUP_ROTATE&>(*one.components[3].transform);
    // This axis has length 1.5 (the root of 0.25 + 1 + 1), so the check would fail if it were
    // normalised on the way to the host.
    ExpectVector(h3.axis, 0.5, -1, 1, "H3 axis");
}

// Compares the whole resulting motion, rotation matrix and offset, not progress or angle: a
// component that has not turned itself still moves when its parent does.
bool SameMotion(const sim::ComponentState& a, const sim::ComponentState& b) {
    for (int k = 0; k < 9; ++k) {
        if (std::fabs(a.rotation[k] - b.rotation[k]) > 1e-12) return false;
    }
    return std::fabs(a.offset.x - b.offset.x) < 1e-12 && std::fabs(a.offset.y - b.offset.y) < 1e-12 &&
           std::fabs(a.offset.z - b.offset.z) < 1e-12;
}

// A default-constructed state stands for a component that has not moved.
bool Unmoved(const sim::ComponentState& c) {
    sim::ComponentState rest;
    return SameMotion(c, rest);
}

// At 0.45 the first stage (0 to 0.4) is complete and the second (0.4 to 0.5) is at (0.45 - 0.4) /
// 0.1 = 0.5, so it has turned 15 of its 30 degrees. The later stages have not begun.
TEST_F(VesselTest, GearAtFortyFivePercentHasItsFirstStageDoneAndTheSecondHalfway) {
    StartOne("  GEAR 0 0.45\n");
    std::vector<sim::ComponentState> c;
    ASSERT_TRUE(sim->AnimationComponents("KV1", c));
    ASSERT_EQ(c.size(), 22u);
    const double stageProgress[5] = {1.0, 0.5, 0.0, 0.0, 0.0};
    const double stageAngle[5] = {63, 30, -60, 90, 120};  // left leg; the right one mirrors it
    for (int leg = 0; leg < 2; ++leg) {
        const double mirror = leg == 0 ? 1.0 : -1.0;
        for (int stage = 0; stage < 5; ++stage) {
            // Legs start at components 11 and 16: the third stage of the second leg is 11 + 5 + 2
            // = 18.
            const sim::ComponentState& s = c[11 + leg * 5 + stage];
            EXPECT_DOUBLE_EQ(s.progress, stageProgress[stage]) << "leg " << leg << " stage " << stage;
            EXPECT_NEAR(s.angle, mirror * stageAngle[stage] * RAD * stageProgress[stage], 1e-6)
                << "leg " << leg << " stage " << stage;
        }
        // Each stage is carried by the ones before: a stage not begun moves
        // exactly with its parent, which itself has moved.
        const sim::ComponentState& second = c[12 + leg * 5];
        // Guards the next two checks, which would hold trivially if nothing in the leg had moved.
        EXPECT_FALSE(Unmoved(second));
        EXPECT_TRUE(SameMotion(c[13 + leg * 5], second)) << "leg " << leg;
        // The last stage gets this motion through the two idle stages between, so the whole chain
        // of parents is tested.
        EXPECT_TRUE(SameMotion(c[15 + leg * 5], second)) << "leg " << leg;
    }
    // Component 21 spans the full range, so its progress is the gear state itself and its angle
    // -135 * 0.45 = -60.75 degrees.
    EXPECT_DOUBLE_EQ(c[21].progress, 0.45);
    EXPECT_NEAR(c[21].angle, -135 * RAD * 0.45, 1e-6);
}

TEST_F(VesselTest, TheEnginePodCarriesTheRearHyperPartsWhateverTheHyperShape) {
    StartOne();
    KORVAN3& v = Vessel();
    std::vector<sim::ComponentState> c;
    ASSERT_TRUE(sim->AnimationComponents("KV1", c));
    // Holds although the engine animation stands at 0.5: motion is counted from the neutral
    // position, not from state 0.
    EXPECT_TRUE(Unmoved(c[1]));  // at the modelled states nothing has moved

    // From 0.5 to 1 is half of the pod's 180 degree sweep.
    v.SetAnimation(v.engineAnim, 1.0);
    ASSERT_TRUE(sim->AnimationComponents("KV1", c));
    // Its own animation is still at 0, so whatever motion component 1 shows comes from its parent,
    // the pod.
    EXPECT_DOUBLE_EQ(c[1].progress, 0.0);
    EXPECT_FALSE(Unmoved(c[1]));
    EXPECT_TRUE(SameMotion(c[1], c[0]));
    EXPECT_TRUE(SameMotion(c[2], c[0]));
    EXPECT_TRUE(Unmoved(c[3]));  // the front parts do not ride on the pod

    v.SetAnimation(v.hyperAnim, 1.0);
    ASSERT_TRUE(sim->AnimationComponents("KV1", c));
    // The rear part now adds its own turn to the pod's, so the two motions part, while the front
    // part moves by its own animation alone.
    EXPECT_FALSE(SameMotion(c[1], c[0]));
    EXPECT_FALSE(Unmoved(c[3]));
}

}  // namespace

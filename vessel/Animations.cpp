// The vessel object: initial values and the eight animations of the hull
// mesh (engine pod, hyper shape, seats, four crew seats, landing gear).
#include "Korvan3.h"

namespace {

// Every component turns mesh groups of the hull, mesh 0.
const UINT kHullMesh = 0;

// Mesh group lists; the host keeps pointers to them.
const UINT kGroupsE1[] = {8};
const UINT kGroupsH1[] = {9, 40};
const UINT kGroupsH2[] = {10, 41};
const UINT kGroupsH3[] = {43, 1};
const UINT kGroupsH4[] = {42, 0};
const UINT kGroupsS1[] = {6, 36};
const UINT kGroupsS2[] = {5, 35};
const UINT kGroupsC1[] = {17};
const UINT kGroupsC2[] = {19};
const UINT kGroupsC3[] = {16};
const UINT kGroupsC4[] = {14};
const UINT kGroupsG1[] = {29};
const UINT kGroupsG2[] = {30};
const UINT kGroupsG3[] = {31};
const UINT kGroupsG4[] = {32};
const UINT kGroupsG5[] = {33};
const UINT kGroupsG6[] = {26};
const UINT kGroupsG7[] = {27};
const UINT kGroupsG8[] = {28};
const UINT kGroupsG9[] = {25};
const UINT kGroupsG10[] = {24};
const UINT kGroupsG11[] = {3};

// One rotation component: groups, reference point (m, vessel frame), axis as
// given (not normalised), angle in degrees, and the animation-state range
// over which it turns.
struct RotationRow {
    // Only the address is stored and handed on to MGROUP_ROTATE, so a row must point at an array
    // that lives for the whole run, as the namespace-scope lists above do.
    const UINT* groups;
    UINT groupCount;
    VECTOR3 ref;
    // Passed to MGROUP_ROTATE as it stands: the axis {0.5, -1, 1} of kH3, for example, has length
    // 1.5.
    VECTOR3 axis;
    // The turn over the whole start..end range; its sign sets the direction about the axis.
    double angleDeg;
    // Legs work as a sequence because each stage starts where the one before ends. At gear state
    // 0.45, G1 has finished its 63 degrees, G2 is halfway through its 30, and G3 to G5 have not
    // begun.
    double start, end;
};

// Fills the first two fields of a row, groups and groupCount; {9, 40} gives a count of 2. The
// argument must be a real array, since sizeof on a pointer would give a wrong count.
#define GROUPS(list) list, sizeof(list) / sizeof(list[0])

// Owned by each vessel object.
const RotationRow kEngineE1 = {GROUPS(kGroupsE1), {{-0.341, -0.481, -2.566}}, {{1, 0, 0}}, -180, 0.0, 1.0};
// Both rows share one reference point and axis and differ only in the sign of the angle, so the
// two parts swing in opposite directions.
const RotationRow kHyperRear[2] = {
    {GROUPS(kGroupsH1), {{0, -0.4953902, -3.640578}}, {{1, 0, 0}}, -90, 0.0, 1.0},
    {GROUPS(kGroupsH2), {{0, -0.4953902, -3.640578}}, {{1, 0, 0}}, 90, 0.0, 1.0},
};
// Left leg G1..G5, then right leg G6..G10: five stages, each carried by the one before.
const RotationRow kGearLegs[10] = {
    {GROUPS(kGroupsG1), {{-0.3071629, -0.5483634, -1.191695}}, {{0, 0, 1}}, 63, 0.0, 0.4},
    {GROUPS(kGroupsG2), {{-0.8540018, -0.068, -1.191695}}, {{0, 0, 1}}, 30, 0.4, 0.5},
    {GROUPS(kGroupsG3), {{-1.24424, 0.1556471, -1.283318}}, {{0, 0, 1}}, -60, 0.5, 0.6},
    {GROUPS(kGroupsG4), {{-0.9630339, 0.003, -1.283318}}, {{0, 0, 1}}, 90, 0.6, 0.7},
    {GROUPS(kGroupsG5), {{-0.3907284, -0.3521159, -1.239738}}, {{0, 0, 1}}, 120, 0.7, 1.0},
    {GROUPS(kGroupsG6), {{0.3071629, -0.5483634, -1.191695}}, {{0, 0, 1}}, -63, 0.0, 0.4},
    {GROUPS(kGroupsG7), {{0.8540018, -0.068, -1.191695}}, {{0, 0, 1}}, -30, 0.4, 0.5},
    {GROUPS(kGroupsG8), {{1.24424, 0.1556471, -1.283318}}, {{0, 0, 1}}, 60, 0.5, 0.6},
    {GROUPS(kGroupsG9), {{0.961, 0.003, -1.283318}}, {{0, 0, 1}}, -90, 0.6, 0.7},
    {GROUPS(kGroupsG10), {{0.3907284, -0.3521159, -1.239738}}, {{0, 0, 1}}, -120, 0.7, 1.0},
};

// The same for every vessel of the class: built once, shared.
enum SharedComponent { kH3, kH4, kS1, kS2, kC1, kC2, kC3, kC4, kG11, kSharedCount };
// Rows stand in the order of SharedComponent, which is used as the index. kC1 to kC4 must also
// stay consecutive, because DefineAnimations reaches them as kC1 + i.
const RotationRow kShared[kSharedCount] = {
    {GROUPS(kGroupsH3), {{-1.384, -0.7132469, 3.773901}}, {{0.5, -1, 1}}, 55, 0.0, 1.0},
    {GROUPS(kGroupsH4), {{1.384, -0.7132469, 3.773901}}, {{0.5, 1, -1}}, 55, 0.0, 1.0},
    {GROUPS(kGroupsS1), {{0.046, 0.166905, 2.128628}}, {{0, 1, 0}}, -90, 0.0, 1.0},
    {GROUPS(kGroupsS2), {{-0.046, 0.166905, 2.128628}}, {{0, 1, 0}}, 90, 0.0, 1.0},
    {GROUPS(kGroupsC1), {{0.1712915, 0.234633, 1.014904}}, {{0, 1, 0}}, 270, 0.0, 1.0},
    {GROUPS(kGroupsC2), {{-0.168344, 0.234633, 1.012859}}, {{0, -1, 0}}, 270, 0.0, 1.0},
    {GROUPS(kGroupsC3), {{-0.1701158, 0.234633, 0.0680425}}, {{0, -1, 0}}, 270, 0.0, 1.0},
    {GROUPS(kGroupsC4), {{0.1730229, 0.234633, 0.0695027}}, {{0, 1, 0}}, 270, 0.0, 1.0},
    {GROUPS(kGroupsG11), {{0, -0.8356022, 1.651047}}, {{1, 0, 0}}, -135, 0.0, 1.0},
};

#undef GROUPS

// Initial animation states: the state in which the mesh is modelled.
const double kEngineInitialState = 0.5;  // pod at neutral
const double kRestInitialState = 0.0;

// At this rate a travel from 0 to 1 takes 4 seconds; the first leg stage, 0.0 to 0.4, takes 1.6 of
// them.
const double kGearSeatSpeed = 0.25;  // full travel per second

// Turns the table's degrees into the radians that MGROUP_ROTATE takes, so -180 becomes about
// -3.1416. The start and end of the row are not part of the transform; DefineAnimations passes
// them separately.
MGROUP_ROTATE MakeRotate(const RotationRow& row) {
    return MGROUP_ROTATE(kHullMesh, row.groups, row.groupCount, row.ref, row.axis,
                         static_cast<float>(row.angleDeg * RAD));
}

// The array is built on the first call and keeps its address from then on, so every vessel can
// register pointers into it. Its components have no parent and are parent to none; the chained
// ones live in the vessel object instead.
MGROUP_ROTATE* SharedTransforms() {
    // The entries must follow the enum order, since callers index the result with the same
    // constants as kShared.
    static MGROUP_ROTATE shared[kSharedCount] = {
        MakeRotate(kShared[kH3]), MakeRotate(kShared[kH4]), MakeRotate(kShared[kS1]),
        MakeRotate(kShared[kS2]), MakeRotate(kShared[kC1]), MakeRotate(kShared[kC2]),
        MakeRotate(kShared[kC3]), MakeRotate(kShared[kC4]), MakeRotate(kShared[kG11]),
    };
    return shared;
}

}  // namespace

// The animation ids start at 0 here and get their real values from DefineAnimations, called in the
// body.
KORVAN3::KORVAN3(OBJHANDLE hVessel, int flightModel)
    : VESSEL3(hVessel, flightModel),
      ffdsState(0),
      thrustMode(2),
      hyperAnimState(0),
      gearState(0),
      engineState(0),
      seatState(0),
      gearTransforms{MakeRotate(kGearLegs[0]), MakeRotate(kGearLegs[1]), MakeRotate(kGearLegs[2]),
                     MakeRotate(kGearLegs[3]), MakeRotate(kGearLegs[4]), MakeRotate(kGearLegs[5]),
                     MakeRotate(kGearLegs[6]), MakeRotate(kGearLegs[7]), MakeRotate(kGearLegs[8]),
                     MakeRotate(kGearLegs[9])},
      hyperTransforms{MakeRotate(kHyperRear[0]), MakeRotate(kHyperRear[1])},
      engineTransform(MakeRotate(kEngineE1)),
      crewMesh{},
      mainMesh(0),
      retroExhaustMesh(0),
      hoverExhaustMesh(0),
      mainExhaustMesh(0),
      bubbleMesh(0),
      mainTank(nullptr),
      ffdsNullThruster(nullptr),
      ffdsThruster(nullptr),
      mainThrusters{},
      retroThrusters{},
      hoverThrusters{},
      crew(),
      selectedCrewSlot(0),
      message{},
      messageTimer(0.0),
      addCrewStep(0),
      addCrewName{},
      addCrewAge{},
      addCrewFunction{},
      hyperMode(0),
      engineMotion(0),
      hyperAnim(0),
      gearAnim(0),
      seatAnim(0),
      engineAnim(0),
      crewAnim{},
      hyperAnimPosition(0.0),
      seatPosition(0.0),
      gearPosition(0.0),
      animSpeed(kGearSeatSpeed),
      enginePosition(0.0),
      ffdsLevel(0.0),
      bubbleState(1),  // the bubble shows exactly while the (initially open) door is open
      mainLevel(0.0),
      retroLevel(0.0),
      hoverLevel(0.0) {
    // Must run after the transform members are constructed, because it registers their addresses
    // with the host.
    DefineAnimations();
}

// Creates each animation, then attaches its components, joining the angle and pivot held in a
// transform with the state range from the matching table row. The row and the transform given to
// one add call must therefore describe the same part.
void KORVAN3::DefineAnimations() {
    MGROUP_ROTATE* shared = SharedTransforms();
    // Returns the new component's handle, which a later call can pass as parent; a null parent
    // attaches the part to the hull itself.
    auto add = [this](UINT anim, const RotationRow& row, MGROUP_ROTATE* transform,
                      ANIMATIONCOMPONENT_HANDLE parent) {
        return AddAnimationComponent(anim, row.start, row.end, transform, parent);
    };

    // With the mesh modelled at 0.5 and -180 degrees over the full range, the pod stands 90
    // degrees one way from neutral at state 0 and 90 degrees the other way at state 1.
    engineAnim = CreateAnimation(kEngineInitialState);
    hyperAnim = CreateAnimation(kRestInitialState);
    // Kept because the rear hyper parts need it as their parent, although they belong to another
    // animation; the pod has to be added before them.
    ANIMATIONCOMPONENT_HANDLE pod = add(engineAnim, kEngineE1, &engineTransform, nullptr);
    // The rear hyper parts ride on the engine pod.
    add(hyperAnim, kHyperRear[0], &hyperTransforms[0], pod);
    add(hyperAnim, kHyperRear[1], &hyperTransforms[1], pod);
    // The other two hyper parts have no parent, so they turn with hyperAnim but do not follow the
    // pod.
    add(hyperAnim, kShared[kH3], &shared[kH3], nullptr);
    add(hyperAnim, kShared[kH4], &shared[kH4], nullptr);

    seatAnim = CreateAnimation(kRestInitialState);
    add(seatAnim, kShared[kS1], &shared[kS1], nullptr);
    add(seatAnim, kShared[kS2], &shared[kS2], nullptr);

    // One animation for each crew seat, so that each can turn by itself, unlike the pair above
    // that shares seatAnim.
    for (int i = 0; i < 4; ++i) {
        crewAnim[i] = CreateAnimation(kRestInitialState);
        add(crewAnim[i], kShared[kC1 + i], &shared[kC1 + i], nullptr);
    }

    gearAnim = CreateAnimation(kRestInitialState);
    for (int leg = 0; leg < 2; ++leg) {
        // Reset for each leg, so that the second leg hangs from the hull and not from the last
        // stage of the first.
        ANIMATIONCOMPONENT_HANDLE parent = nullptr;
        for (int stage = 0; stage < 5; ++stage) {
            // Index into both kGearLegs and gearTransforms: leg 1, stage 2 gives 7, the row of G8.
            const int i = leg * 5 + stage;
            parent = add(gearAnim, kGearLegs[i], &gearTransforms[i], parent);
        }
    }
    // Belongs to neither leg chain and turns over the whole gear travel: at state 0.5 it has made
    // 67.5 of its 135 degrees.
    add(gearAnim, kShared[kG11], &shared[kG11], nullptr);
}

// Class set-up: the craft's physical parameters, propellant, thrusters (of
// the table in Thrusters.h) with their groups and exhaust flames, the crew
// set-up and the meshes.
#include "Korvan3.h"
#include "Thrusters.h"

namespace {

// Physical parameters. Lengths in m, masses in kg, areas in m^2.
const double kSize = 3.0;                         // m
const double kEmptyMass = 8000.0;                 // kg, the craft without crew
const double kDragCw[4] = {0.9, 0.9, 2.0, 1.4};   // +z, -z, x, y
const double kWingAspect = 0.7;
const double kWingEffectiveness = 2.5;
const VECTOR3 kCrossSections = {{5.56, 7.71, 4.81}};  // m^2
const VECTOR3 kRotDrag = {{1.5, 1.5, 1.5}};
const VECTOR3 kPmi = {{3.41, 4.3, 1.56}};               // m^2
const double kTrimScale = 0.05;
const VECTOR3 kCameraOffset = {{0.0, 0.87, 1.79}};     // m
const VECTOR3 kTouchdown[3] = {{{0.0, -1.2345, 10.0}}, {{-5.0, -1.2345, -10.0}}, {{5.0, -1.2345, -10.0}}};

// Propellant.
const double kTankMax = 10000.0;   // kg
const double kTankInitial = -1.0;  // the host fills the tank
const double kTankEfficiency = 1.0;

// Every thruster burns the one tank.
const double kIsp = 200000.0;       // m/s
const double kIspRef = 0.0;         // m/s
const double kPressureRef = 101400.0;  // Pa

// Attitude groups: members are thruster indices.
struct GroupRow {
    THGROUP_TYPE type;
    int members[2];
    int count;
};

const GroupRow kAttitudeGroups[12] = {
    {THGROUP_ATT_PITCHUP, {8, 9}, 2},     {THGROUP_ATT_PITCHDOWN, {10, 11}, 2},
    {THGROUP_ATT_UP, {8, 11}, 2},         {THGROUP_ATT_DOWN, {10, 9}, 2},
    {THGROUP_ATT_YAWLEFT, {12, 13}, 2},   {THGROUP_ATT_YAWRIGHT, {14, 15}, 2},
    {THGROUP_ATT_LEFT, {12, 15}, 2},      {THGROUP_ATT_RIGHT, {14, 13}, 2},
    {THGROUP_ATT_BANKLEFT, {16, 17}, 2},  {THGROUP_ATT_BANKRIGHT, {18, 19}, 2},
    {THGROUP_ATT_FORWARD, {20, 0}, 1},    {THGROUP_ATT_BACK, {21, 0}, 1},
};

// The attitude thrusters are made in stages, each followed by its groups.
struct AttitudeStage {
    int firstThruster, lastThruster;  // inclusive
    int firstGroup, groupCount;       // in kAttitudeGroups
};

const AttitudeStage kAttitudeStages[4] = {
    {8, 11, 0, 4},   // pitch, up/down
    {12, 15, 4, 4},  // yaw, left/right
    {16, 19, 8, 2},  // bank
    {20, 21, 10, 2}, // forward/back
};

// Exhaust flames. The retro flames stand where the main flames are.
const double kExhaustLengthScale = 0.05;
const double kExhaustWidthScale = 1.0;

struct ExhaustRow {
    VECTOR3 pos;  // m
    VECTOR3 dir;
};

const ExhaustRow kMainExhausts[2] = {{{{-2, -0.275, -2.5}}, {{0, 0, -1}}}, {{{2, -0.275, -2.5}}, {{0, 0, -1}}}};
const ExhaustRow kRetroExhausts[2] = {{{{-2, -0.275, -2.5}}, {{0, 0, -1}}}, {{{2, -0.275, -2.5}}, {{0, 0, -1}}}};

// Meshes in the order they are added; the hull must be mesh 0, the
// animations act on it.
const char* const kMeshNames[10] = {
    "KORVAN3b",       "KORVANPILOT",     "KORVANPASS1",    "KORVANPASS2",   "KORVANPASS3",
    "KORVANPASS4",    "KORVANBUBBLENEW", "KORVANHEXHAUST", "KORVANEXHAUST", "KORVANREXHAUST",
};

}  // namespace

void KORVAN3::clbkSetClassCaps(FILEHANDLE) {
    SetSize(kSize);
    SetEmptyMass(kEmptyMass);
    SetCW(kDragCw[0], kDragCw[1], kDragCw[2], kDragCw[3]);
    SetWingAspect(kWingAspect);
    SetWingEffectiveness(kWingEffectiveness);
    SetCrossSections(kCrossSections);
    SetRotDrag(kRotDrag);
    if (GetFlightModel() >= 1) {
        SetPitchMomentScale(0.0);
        SetBankMomentScale(0.0);
    }
    SetPMI(kPmi);
    SetTrimScale(kTrimScale);
    SetCameraOffset(kCameraOffset);
    SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
    EnableTransponder(true);
    mainTank = CreatePropellantResource(kTankMax, kTankInitial, kTankEfficiency);

    THRUSTER_HANDLE th[thrusters::kCount];
    auto createThrusters = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            const thrusters::Row& row = thrusters::kThrusters[i];
            th[i] = CreateThruster(row.pos, row.dir, row.maxThrust, mainTank, kIsp,
                                   kIspRef, kPressureRef);
        }
    };
    auto addExhausts = [&](THRUSTER_HANDLE* pair, const ExhaustRow* rows) {
        for (int i = 0; i < 2; ++i) {
            AddExhaust(pair[i], kExhaustLengthScale, kExhaustWidthScale, rows[i].pos, rows[i].dir);
        }
    };

    createThrusters(thrusters::kFfdsNull, thrusters::kFfds);
    ffdsNullThruster = th[thrusters::kFfdsNull];
    ffdsThruster = th[thrusters::kFfds];

    createThrusters(thrusters::kMain, thrusters::kMain + 1);
    mainThrusters[0] = th[thrusters::kMain];
    mainThrusters[1] = th[thrusters::kMain + 1];
    CreateThrusterGroup(mainThrusters, 2, THGROUP_MAIN);
    addExhausts(mainThrusters, kMainExhausts);

    createThrusters(thrusters::kRetro, thrusters::kRetro + 1);
    retroThrusters[0] = th[thrusters::kRetro];
    retroThrusters[1] = th[thrusters::kRetro + 1];
    CreateThrusterGroup(retroThrusters, 2, THGROUP_RETRO);
    addExhausts(retroThrusters, kRetroExhausts);

    createThrusters(thrusters::kHover, thrusters::kHover + 1);
    hoverThrusters[0] = th[thrusters::kHover];
    hoverThrusters[1] = th[thrusters::kHover + 1];
    CreateThrusterGroup(hoverThrusters, 2, THGROUP_HOVER);

    for (const AttitudeStage& stage : kAttitudeStages) {
        createThrusters(stage.firstThruster, stage.lastThruster);
        for (int g = stage.firstGroup; g < stage.firstGroup + stage.groupCount; ++g) {
            const GroupRow& group = kAttitudeGroups[g];
            THRUSTER_HANDLE members[2] = {th[group.members[0]], th[group.members[1]]};
            CreateThrusterGroup(members, group.count, group.type);
        }
    }

    selectedCrewSlot = 0;
    SetUpCrew();

    UINT* const meshTargets[10] = {&mainMesh,    &crewMesh[0],       &crewMesh[1],     &crewMesh[2],
                                   &crewMesh[3], &crewMesh[4],       &bubbleMesh,      &hoverExhaustMesh,
                                   &mainExhaustMesh, &retroExhaustMesh};
    for (int i = 0; i < 10; ++i) {
        *meshTargets[i] = AddMesh(oapiLoadMeshGlobal(kMeshNames[i]));
        SetMeshVisibilityMode(*meshTargets[i], meshTargets[i] == &mainMesh ? MESHVIS_ALWAYS : MESHVIS_NEVER);
    }
}

// The per-frame step of the moving parts and drives.
#include "VesselFixture.h"

namespace {

class PostStepTest : public VesselTest {
protected:
    void SetThrust(double main, double retro, double hover = 0.0) {
        sim::Error err;
        ASSERT_TRUE(sim->SetGroupLevel("KV1", "main", main, err)) << err.message;
        ASSERT_TRUE(sim->SetGroupLevel("KV1", "retro", retro, err)) << err.message;
        ASSERT_TRUE(sim->SetGroupLevel("KV1", "hover", hover, err)) << err.message;
    }
    bool MeshShown(UINT mesh) { return Record().meshes[mesh].mode == MESHVIS_ALWAYS; }
    double Propellant() { return Record().propellants[0].mass; }
};

struct PodFrame {
    double main, retro;
    double position;  // after the frame
};

struct PodCase {
    const char* name;
    std::vector<PodFrame> frames;
};

TEST_F(PostStepTest, EnginePodSwingsWithMainAndRetroThrustAndReturns) {
    const PodCase cases[] = {
        {"main, released", {{1, 0, 0.7}, {1, 0, 0.9}, {1, 0, 1.0}, {1, 0, 1.0}, {0, 0, 0.8}, {0, 0, 0.6}, {0, 0, 0.5}}},
        {"retro, released", {{0, 1, 0.3}, {0, 1, 0.1}, {0, 1, 0.0}, {0, 0, 0.2}, {0, 0, 0.4}, {0, 0, 0.5}}},
        {"main for one frame", {{1, 0, 0.7}, {0, 0, 0.5}}},
        {"main, then retro once", {{1, 0, 0.7}, {1, 0, 0.9}, {0, 1, 0.7}, {0, 0, 0.5}}},
        {"main and retro together", {{1, 1, 0.3}, {1, 1, 0.1}}},
    };
    for (const PodCase& c : cases) {
        StartOne();
        sim->Step();  // from the modelled 0.0 to neutral
        ASSERT_DOUBLE_EQ(Vessel().enginePosition, 0.5) << c.name;
        int frame = 0;
        for (const PodFrame& f : c.frames) {
            SetThrust(f.main, f.retro);
            sim->Step();
            ++frame;
            EXPECT_NEAR(Vessel().enginePosition, f.position, 1e-9) << c.name << ", frame " << frame;
            EXPECT_NEAR(Record().animations[Vessel().engineAnim].state, f.position, 1e-9) << c.name;
        }
    }
}

TEST_F(PostStepTest, EnginePodAndHyperShapeLockEachOtherOut) {
    StartOne();
    sim->Step();
    KORVAN3& v = Vessel();
    // Shape not fully retracted: the pod stays under thrust.
    v.hyperAnimPosition = 0.5;
    SetThrust(1, 0);
    sim->Step();
    EXPECT_EQ(v.enginePosition, 0.5);

    // Shape sent out but not yet moved: the pod stays at neutral under
    // thrust, so hyper mode never holds with the pod off neutral.
    v.hyperAnimPosition = 0.0;
    v.hyperAnimState = 3;
    sim->Step();
    EXPECT_EQ(v.enginePosition, 0.5);
    EXPECT_GT(v.hyperAnimPosition, 0.0);

    // Pod off neutral: the shape stays.
    v.hyperAnimPosition = 0.0;
    v.hyperAnimState = 0;
    sim->Step();
    ASSERT_NEAR(v.enginePosition, 0.7, 1e-12);
    v.hyperAnimState = 3;
    sim->Step();
    EXPECT_EQ(v.hyperAnimPosition, 0.0);
    EXPECT_EQ(v.hyperAnimState, 3);
}

struct ExhaustCase {
    double main, retro, hover;
    bool mainShown, retroShown, hoverShown;
    int thrustMode;
};

TEST_F(PostStepTest, ExhaustMeshesAndThrustModeFollowTheLevels) {
    const ExhaustCase cases[] = {
        {0, 0, 0, false, false, false, 2}, {1, 0, 0, true, false, false, 1}, {0, 1, 0, false, true, false, 0},
        {0, 0, 1, false, false, true, 2},  {1, 1, 0, true, true, false, 0},  {1, 0, 1, true, false, false, 1},
        {0, 0.5, 1, false, true, false, 0},
    };
    StartOne();
    for (const ExhaustCase& c : cases) {
        SetThrust(c.main, c.retro, c.hover);
        sim->Step();
        const KORVAN3& v = Vessel();
        const std::string what = std::to_string(c.main) + "/" + std::to_string(c.retro) + "/" + std::to_string(c.hover);
        EXPECT_EQ(MeshShown(v.mainExhaustMesh), c.mainShown) << what;
        EXPECT_EQ(MeshShown(v.retroExhaustMesh), c.retroShown) << what;
        EXPECT_EQ(MeshShown(v.hoverExhaustMesh), c.hoverShown) << what;
        EXPECT_EQ(v.thrustMode, c.thrustMode) << what;
    }
}

TEST_F(PostStepTest, HyperModeTakesTheFirstMainAndRetroAndTheFfdsThrust) {
    StartOne();
    const double on[6] = {0, 0, 0, 200000, 0, 200000};
    const double off[6] = {1e-16, 50000, 200000, 200000, 200000, 200000};
    KORVAN3& v = Vessel();
    v.hyperMode = 1;
    sim->Step();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Record().thrusters[i].max0, on[i]) << "hyper on, thruster " << i;
    v.hyperMode = 7;  // no such mode: the limits stay as they are
    sim->Step();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Record().thrusters[i].max0, on[i]) << "mode 7, thruster " << i;
    v.hyperMode = 0;
    sim->Step();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Record().thrusters[i].max0, off[i]) << "hyper off, thruster " << i;
}

struct TravelCase {
    const char* name;
    int KORVAN3::*state;
    double KORVAN3::*position;
    UINT KORVAN3::*anim;
};

TEST_F(PostStepTest, GearAndSeatsTakeFourSecondsAndRestOneFrameLater) {
    const TravelCase cases[] = {
        {"gear", &KORVAN3::gearState, &KORVAN3::gearPosition, &KORVAN3::gearAnim},
        {"seats", &KORVAN3::seatState, &KORVAN3::seatPosition, &KORVAN3::seatAnim},
    };
    sim::Options options;
    options.dt = 0.0625;
    for (const TravelCase& c : cases) {
        StartOne("", options);
        KORVAN3& v = Vessel();
        v.*c.state = 3;
        Steps(63);
        EXPECT_DOUBLE_EQ(v.*c.position, 63.0 / 64.0) << c.name;
        sim->Step();  // 4 s
        EXPECT_EQ(v.*c.position, 1.0) << c.name;
        EXPECT_EQ(v.*c.state, 3) << c.name;
        sim->Step();
        EXPECT_EQ(v.*c.state, 1) << c.name;
        EXPECT_EQ(Record().animations[v.*c.anim].state, 1.0) << c.name;
        v.*c.state = 2;
        Steps(32);
        EXPECT_DOUBLE_EQ(Record().animations[v.*c.anim].state, 0.5) << c.name;
    }
}

TEST_F(PostStepTest, HyperShapeTakesAThirdOfASecond) {
    sim::Options options;
    options.dt = 0.0625;
    StartOne("", options);
    sim->Step();
    KORVAN3& v = Vessel();
    v.hyperAnimState = 3;
    Steps(5);
    EXPECT_DOUBLE_EQ(v.hyperAnimPosition, 5 * 0.1875);
    sim->Step();
    EXPECT_EQ(v.hyperAnimPosition, 1.0);
    sim->Step();
    EXPECT_EQ(v.hyperAnimState, 1);
    EXPECT_EQ(Record().animations[v.hyperAnim].state, 1.0);
}

TEST_F(PostStepTest, CrewSeatZeroIsSetEveryFrame) {
    StartOne();
    sim->Step();
    EXPECT_EQ(Record().animations[Vessel().crewAnim[0]].state, 1.0);
}

// The FFDS drive burns per second of simulated time (250 kg/s ramping up,
// 50 at rest, 100 ramping down: 5, 1 and 2 kg per frame at 50 frames/s), on
// top of what its thruster burns itself (at most 50 kN / 200 km/s x dt).
const double kThrusterBurnTolerance = 0.02;  // kg per frame at dt 0.0625

TEST_F(PostStepTest, FfdsRampsUpInFiveSecondsBurningPerSecondOfSimulatedTime) {
    sim::Options options;
    options.dt = 0.0625;
    StartOne("", options);
    KORVAN3& v = Vessel();
    v.ffdsState = 3;
    double before = Propellant();
    sim->Step();
    EXPECT_NEAR(before - Propellant(), 250 * 0.0625, kThrusterBurnTolerance);
    EXPECT_NEAR(v.ffdsLevel, 0.0125, 1e-12);
    // The 50 kN thruster pushes at the level from before the ramp while ramping up.
    sim->Step();
    EXPECT_NEAR(Record().thrusters[1].level, 0.0125, 1e-12);
    EXPECT_NEAR(Record().thrusters[0].level, 0.0125, 1e-12);

    Steps(78);  // 80 frames = 5 s
    EXPECT_NEAR(v.ffdsLevel, 1.0, 1e-9);
    Steps(2);
    EXPECT_EQ(v.ffdsState, 1);
    EXPECT_EQ(v.ffdsLevel, 1.0);
    sim->Step();  // the frame that came to rest still set the thruster from the ramp
    before = Propellant();
    sim->Step();
    EXPECT_NEAR(before - Propellant(), 50 * 0.0625, 1e-9);  // at rest only the null thruster runs
    EXPECT_EQ(Record().thrusters[1].level, 0.0);
    EXPECT_EQ(Record().thrusters[0].level, 1.0);

    v.ffdsState = 2;
    before = Propellant();
    sim->Step();
    EXPECT_NEAR(before - Propellant(), 100 * 0.0625, 1e-9);
    Steps(82);
    EXPECT_EQ(v.ffdsState, 0);
    before = Propellant();
    sim->Step();
    EXPECT_NEAR(before - Propellant(), 0.0, 1e-9);
}

// A second of the drive at rest costs 50 kg whatever the frame rate.
TEST_F(PostStepTest, FfdsBurnDoesNotDependOnTheFrameRate) {
    for (double dt : {1.0, 0.02, 0.001}) {
        sim::Options options;
        options.dt = dt;
        StartOne("", options);
        KORVAN3& v = Vessel();
        v.ffdsState = 1;
        v.ffdsLevel = 1.0;
        const double before = Propellant();
        Steps(static_cast<int>(1.0 / dt + 0.5));
        EXPECT_NEAR(before - Propellant(), 50.0, 1e-6) << "dt " << dt;
    }
}

TEST_F(PostStepTest, FfdsStopsAtOnceBelowOneHundredKg) {
    StartOne("  PRPLEVEL 0:0.0099\n");
    KORVAN3& v = Vessel();
    ASSERT_NEAR(Propellant(), 99.0, 1e-9);
    v.ffdsState = 3;
    sim->Step();
    EXPECT_EQ(v.ffdsState, 0);
    EXPECT_EQ(v.ffdsLevel, 0.0);
    EXPECT_NEAR(Propellant(), 99.0, 1e-9);

    // A running drive stops without ramping down; its level stays.
    v.ffdsState = 1;
    v.ffdsLevel = 0.6;
    sim->Step();
    EXPECT_EQ(v.ffdsState, 0);
    EXPECT_EQ(v.ffdsLevel, 0.6);
}

// However long the step, the drive burns only what lies above the 100 kg
// floor and then stops there, as it does when started below it; neither
// the drive nor its thruster takes the tank lower in later steps.
TEST_F(PostStepTest, FfdsNeverBurnsBelowTheFloorWhateverTheStep) {
    const double kFloor = 100.0;  // kg
    const double kRunTime = 12.0;  // s, past the floor at every rate and step
    struct DriveCase {
        const char* name;
        int state;
        double level;
    };
    const DriveCase drives[] = {{"ramping up", 3, 0.0}, {"at rest deployed", 1, 1.0}, {"ramping down", 2, 0.8}};
    for (double dt : {0.005, 0.02, 0.1, 0.5, 1.0, 10.0}) {
        for (const DriveCase& drive : drives) {
            sim::Options options;
            options.dt = dt;
            StartOne("  PRPLEVEL 0:0.0102\n", options);
            ASSERT_NEAR(Propellant(), 102.0, 1e-9);
            KORVAN3& v = Vessel();
            v.ffdsState = drive.state;
            v.ffdsLevel = drive.level;
            const int steps = static_cast<int>(kRunTime / dt + 0.5);
            for (int i = 0; i < steps; ++i) {
                sim->Step();
                ASSERT_GE(Propellant(), kFloor) << drive.name << ", dt " << dt << ", step " << i + 1;
            }
            EXPECT_NEAR(Propellant(), kFloor, 1e-9) << drive.name << ", dt " << dt;
            EXPECT_EQ(v.ffdsState, 0) << drive.name << ", dt " << dt;
            EXPECT_EQ(Record().thrusters[1].level, 0.0) << drive.name << ", dt " << dt;
        }
    }
}

TEST_F(PostStepTest, FfdsStateAboveThreeRampsUpWithoutBurnOrThrust) {
    sim::Options options;
    options.dt = 0.0625;
    StartOne("  FFDS 4 0\n", options);
    KORVAN3& v = Vessel();
    const double before = Propellant();
    Steps(2);
    EXPECT_NEAR(v.ffdsLevel, 0.025, 1e-12);
    EXPECT_EQ(Record().thrusters[1].level, 0.0);
    EXPECT_NEAR(before - Propellant(), 0.0, 1e-12);
}

TEST_F(PostStepTest, InHyperModeTheFfdsBurnsButGivesNoThrust) {
    StartOne("  HYPER 1\n  FFDS 1 1.0\n");
    const double before = Propellant();
    sim->Step();
    EXPECT_EQ(Record().thrusters[0].max0, 0.0);
    EXPECT_EQ(Record().thrusters[1].max0, 0.0);
    EXPECT_NEAR(before - Propellant(), 1.0, 1e-9);
}

TEST_F(PostStepTest, AHardLandingWritesTheCrashMessageAndASoftOneDoesNot) {
    struct Drop {
        double height;  // m above resting
        bool crash;
    };
    const Drop drops[] = {{2.0, true}, {0.2, false}};
    for (const Drop& d : drops) {
        Start("KV1:KORVAN3\n  STATUS Flying\n  RPOS 0 " + std::to_string(1.2345 + d.height) + " 0\nEND\n",
              sim::Options(), "GRAVITY 9.81\n");
        for (int i = 0; i < 100 && !Record().motion.groundContact; ++i) sim->Step();
        ASSERT_TRUE(Record().motion.groundContact) << "height " << d.height;
        Steps(2);
        const std::string message = Vessel().message;
        EXPECT_EQ(message == "Oooh no ! Crash - All crew aboard killed", d.crash) << "height " << d.height;
    }
}

// Coming down at exactly 3 m/s is no crash; any faster kills every member
// aboard, who stays aboard; the message comes also with nobody aboard.
TEST_F(PostStepTest, TheCrashLimitIsStrictlyFasterThanThreeMetresPerSecond) {
    struct Landing {
        double speed;  // m/s, downward
        const char* crew;
        bool crash;
    };
    const Landing landings[] = {
        {3.0, "  UMMUCREW Capt-Ann-30-70-70\n  UMMUCREW Doc-Bob-41-72-80\n", false},
        {3.01, "  UMMUCREW Capt-Ann-30-70-70\n  UMMUCREW Doc-Bob-41-72-80\n", true},
        {3.01, "", true},
    };
    for (const Landing& l : landings) {
        const std::string what = std::to_string(l.speed) + (*l.crew ? " m/s, crew aboard" : " m/s, empty");
        // No gravity: the craft comes down at exactly the speed it was given.
        Start("KV1:KORVAN3\n  STATUS Flying\n  RPOS 0 1.4345 0\n  RVEL 0 -" + std::to_string(l.speed) + " 0\n" +
              l.crew + "END\n");
        KORVAN3& v = Vessel();
        const int aboard = v.crew.GetCrewCount();
        for (int i = 0; i < 100 && !Record().motion.groundContact; ++i) sim->Step();
        ASSERT_TRUE(Record().motion.groundContact) << what;
        EXPECT_EQ(std::string(v.message) == "Oooh no ! Crash - All crew aboard killed", l.crash) << what;
        EXPECT_EQ(v.crew.GetCrewCount(), aboard) << what;
        for (int i = 0; i < aboard; ++i) EXPECT_EQ(v.crew.roster[i].pulse, l.crash ? 0 : 70 + 2 * i) << what;
    }
}

// With nobody aboard the figures hide, while the crew seats stay as they were.
TEST_F(PostStepTest, AnEmptyCabinHidesTheFiguresAndLeavesTheCrewSeats) {
    StartOne("  UMMUCREW Capt-Ann-30-70-70\n  UMMUCREW Doc-Bob-41-72-80\n  UMMUCREW Sci-Cy-25-70-65\n"
             "  UMMUCREW Pax-Di-50-70-60\n  UMMUCREW Vip-Ed-60-70-90\n");
    sim->Step();
    KORVAN3& v = Vessel();
    ASSERT_EQ(v.crew.GetCrewCount(), 5);
    for (int i = 1; i < 4; ++i) ASSERT_EQ(Record().animations[v.crewAnim[i]].state, 1.0) << "seat " << i;
    const char* names[] = {"Ann", "Bob", "Cy", "Di", "Ed"};
    for (const char* name : names) ASSERT_EQ(v.crew.RemoveCrewMember(name), 1) << name;
    sim->Step();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(MeshShown(v.crewMesh[i])) << "figure " << i;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Record().animations[v.crewAnim[i]].state, 1.0) << "seat " << i;
}

}  // namespace

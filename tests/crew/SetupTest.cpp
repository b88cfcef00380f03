// Set-up of the crew manager and its airlock port: the port table, the
// "UMmu" attachment protocol and the setters.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AirlockPort.h"
#include "CrewFixture.h"
#include "CrewModule.h"

namespace {

// Each test gets a fresh fixture. The tests below count on a world that starts with
// modules/UMmu.dll in place and nextPortIndex at 0: the first vessel set up is expected on port 0,
// and a missing file would turn each expected 1 from the set-up into -999.
class SetupTest : public CrewWorld {};

// Uses EXPECT, not ASSERT, so one call reports every component that differs; the label tells apart
// the vectors of one point.
void ExpectVector(double x, double y, double z, const sim::Vec3& v, const char* what) {
    EXPECT_DOUBLE_EQ(x, v.x) << what;
    EXPECT_DOUBLE_EQ(y, v.y) << what;
    EXPECT_DOUBLE_EQ(z, v.z) << what;
}

// The point's three vectors carry data, not geometry. Position is min x, max x, min y; direction
// is max y, min z, max z; rotation is door state, reserved value, free seats. Here that reads as a
// box of x -1 to 1, y -1 to 3, z -2 to 4, with an open door, 0, and 5 seats.
TEST_F(SetupTest, TheCraftsSetUpPublishesItsAirlock) {
    Spawn("KV1");
    EXPECT_EQ(1, Craft("KV1").initResult);
    EXPECT_EQ(3, Craft("KV1").crew.setupState);
    sim::Vec3 pos, dir, rot;
    ASSERT_TRUE(Point("KV1", false, "UMmu", pos, dir, rot));
    ExpectVector(-1, 1, -1, pos, "position");
    ExpectVector(3, -2, 4, dir, "direction");
    ExpectVector(1, 0, 5, rot, "rotation");
}

// Drives a port without a crew manager. The order matters: ResetPort binds the vessel, DefineBox
// creates the point, and only then do the setters have something to publish to.
TEST_F(SetupTest, PortProtocolOnAPlainVessel) {
    const OBJHANDLE plain = Spawn("Plain", "PlainThing");
    crew::AirlockPort port{};
    ASSERT_EQ(1, port.ResetPort(plain));
    EXPECT_EQ(1000, port.freeSeats);
    EXPECT_EQ(60, port.arrivalWeight);
    // A phase within the first scan period: ports do not all scan at once.
    EXPECT_GE(port.scanTimer, 0.0);
    EXPECT_LT(port.scanTimer, crew::kScanInterval);
    // Nothing is published before the box exists; what is given is lost.
    EXPECT_EQ(-1, port.SetFreeSeats(8));
    EXPECT_EQ(-1, port.SetReservedValue(0));
    EXPECT_EQ(-1, port.GetDoorState());
    EXPECT_EQ(1, port.SetDoorState(0));  // the state it has: nothing to do
    EXPECT_EQ(-1, port.SetDoorState(1));

    // The first two calls fail on the door state, which must be 0 or 1. The other three each have
    // one axis with its minimum above its maximum: x 1 to 0.5, y 2 to 0, z 2 to 0.
    EXPECT_EQ(-1, port.DefineBox(2, 1, 1, 0, 2, 0, 2));
    EXPECT_EQ(-1, port.DefineBox(-1, 1, 1, 0, 2, 0, 2));
    EXPECT_EQ(-1, port.DefineBox(1, 1, 0.5f, 0, 2, 0, 2));
    EXPECT_EQ(-1, port.DefineBox(1, 0, 1, 2, 0, 0, 2));
    EXPECT_EQ(-1, port.DefineBox(1, 0, 1, 0, 2, 2, 0));
    sim::Vec3 pos, dir, rot;
    // A refused box must not leave a half-made point behind, since other vessels find the port by
    // that id.
    EXPECT_FALSE(Point("Plain", false, "UMmu", pos, dir, rot));

    ASSERT_EQ(1, port.DefineBox(0, 1, 1, 0, 2, 0, 2));  // equal bounds are a box
    ASSERT_TRUE(Point("Plain", false, "UMmu", pos, dir, rot));
    ExpectVector(1, 1, 0, pos, "position");
    ExpectVector(2, 0, 2, dir, "direction");
    // Both 1000s are the values left by the reset. Had the early SetFreeSeats(8) and
    // SetReservedValue(0) been remembered, this would read 0, 0, 8.
    ExpectVector(0, 1000, 1000, rot, "rotation");

    ASSERT_EQ(1, port.SetDoorState(1));
    ASSERT_TRUE(Point("Plain", false, "UMmu", pos, dir, rot));
    ExpectVector(1, 1, 0, pos, "position after the door");
    ExpectVector(1, 1000, 1000, rot, "rotation after the door");
    // A refused state leaves the door as it was, still 1.
    EXPECT_EQ(-1, port.SetDoorState(2));
    EXPECT_EQ(1, port.GetDoorState());

    ASSERT_EQ(1, port.SetFreeSeats(3));
    ASSERT_EQ(1, port.DefineBox(1, -2, 2, -3, 3, -4, 4));  // a second call updates the same point
    sim::VesselInfo info;
    ASSERT_TRUE(sim_->Info("Plain", info));
    // Counts the points by id, because a lookup by name would not reveal a duplicate.
    int ummuPoints = 0;
    for (const sim::AttachmentInfo& point : info.attachments) ummuPoints += point.id == "UMmu" ? 1 : 0;
    EXPECT_EQ(1, ummuPoints);
    ASSERT_TRUE(Point("Plain", false, "UMmu", pos, dir, rot));
    ExpectVector(-2, 2, -3, pos, "position after the update");
    ExpectVector(3, -4, 4, dir, "direction after the update");
    // The seat count set before the second DefineBox survives it: a new box replaces bounds and
    // door state only.
    ExpectVector(1, 1000, 3, rot, "rotation after the update");
}

TEST(AttachmentIdTest, IdsAreComparedWholeAndNeverReadPastTheirEnd) {
    // Other modules keep their ids in buffers of exactly their length.
    const struct {
        const char* id;
        bool ummu;
        bool crew;
    } cases[] = {
        {"UMmu", true, false}, {"U-Mm", false, true}, {"UMmuT", false, false}, {"ummu", false, false},
        {"UMm", false, false},  {"U", false, false},   {"", false, false},
    };
    for (const auto& c : cases) {
        const size_t size = strlen(c.id) + 1;
        // The heap block ends right at the terminator, so a memory checker can catch a comparison
        // of fixed length. "UMm" gets 4 bytes, and comparing the 5 bytes of "UMmu" without
        // stopping at the terminator would run past them.
        std::unique_ptr<char[]> exact(new char[size]);
        memcpy(exact.get(), c.id, size);
        EXPECT_EQ(c.ummu, crew::IsUmmuPointId(exact.get())) << c.id;
        EXPECT_EQ(c.crew, crew::IsCrewPointId(exact.get())) << c.id;
    }
    EXPECT_FALSE(crew::IsUmmuPointId(nullptr));
}

// The count is the z of the rotation, cut to a whole number: 2.9 gives 2. Points with another id
// are skipped, the first exact match wins (3, not 9), and without a match the answer is -1.
TEST_F(SetupTest, TheDockedVesselsSeatsComeFromItsFirstUmmuPoint) {
    const struct {
        std::vector<std::pair<const char*, double>> points;  // child points: id, free seats
        int seats;
    } cases[] = {
        {{}, -1},
        {{{"UMmuT", 7}, {"UMmu", 2.9}}, 2},
        {{{"ummu", 7}}, -1},
        {{{"UMmu", 3}, {"UMmu", 9}}, 3},
    };
    Spawn("KV1");
    crew::AirlockPort& port = crew::Module().airlockPortTable[Craft("KV1").crew.portIndex];
    EXPECT_EQ(-1, port.ReadDockedFreeSeats(0));  // nobody docked
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Partner" + std::to_string(n++);
        Spawn(name, "PlainThing", 0, 1000, 20);
        // A closed door does not hide the seats.
        for (const auto& point : c.points) {
            Vessel(name).CreateAttachment(false, _V(0, 1, 0), _V(1, 0, 1), _V(0, 0, point.second), point.first);
        }
        sim::Error err;
        ASSERT_TRUE(sim_->Dock("KV1", name, err)) << err.message;
        EXPECT_EQ(c.seats, port.ReadDockedFreeSeats(0)) << name;
        // Frees KV1's dock for the next partner.
        ASSERT_TRUE(sim_->Undock("KV1", err)) << err.message;
    }
}

TEST_F(SetupTest, ResetRefusesWithoutTheAddOnOrAVessel) {
    const OBJHANDLE plain = Spawn("Plain", "PlainThing");
    crew::AirlockPort port{};
    // Tested while the add-on file still exists, so that -1 can only come from the missing vessel.
    EXPECT_EQ(-1, port.ResetPort(nullptr));
    std::filesystem::remove("modules/UMmu.dll");
    EXPECT_EQ(-999, port.ResetPort(plain));
    EXPECT_EQ(nullptr, port.ownVessel);
    // A port whose reset failed has no vessel, so even a valid box is refused.
    EXPECT_EQ(-1, port.DefineBox(1, 0, 1, 0, 1, 0, 1));
    EXPECT_EQ(-999, crew::CheckAddonInstalled());
}

TEST_F(SetupTest, InitCrewRefusalsLeaveThePortIndexForTheNextVessel) {
    CrewManager crew{};
    EXPECT_EQ(-1, crew.InitCrew(nullptr));
    EXPECT_EQ(0, crew.setupState);

    std::filesystem::rename("modules/UMmu.dll", "modules/away.dll");
    Spawn("Early");
    EXPECT_EQ(-999, Craft("Early").initResult);
    EXPECT_EQ(0, Craft("Early").crew.setupState);
    // The index advances only on success. Otherwise a refused vessel would use up one of the
    // hundred ports.
    EXPECT_EQ(0, crew::Module().nextPortIndex);
    std::filesystem::rename("modules/away.dll", "modules/UMmu.dll");

    Spawn("KV1");
    EXPECT_EQ(1, Craft("KV1").initResult);
    EXPECT_EQ(0, Craft("KV1").crew.portIndex);
    EXPECT_EQ(1, crew::Module().nextPortIndex);
    // The early vessel cannot make itself ready on the port KV1 now owns.
    EXPECT_EQ(0, Craft("Early").crew.DefineAirlock(1, -9, 9, -9, 9, -9, 9));
    sim::Vec3 pos, dir, rot;
    ASSERT_TRUE(Point("KV1", false, "UMmu", pos, dir, rot));
    // -1 is KV1's own min x; -9 would mean that Early had written into its port.
    EXPECT_EQ(-1.0, pos.x);
}

TEST_F(SetupTest, AHundredPortsAndTheHundredAndFirstVesselIsRefused) {
    for (int i = 0; i < 100; ++i) {
        const std::string name = "V" + std::to_string(i);
        Spawn(name, "CrewCraft", i * 50.0);
        ASSERT_EQ(1, Craft(name).initResult) << name;
        EXPECT_EQ(i, Craft(name).crew.portIndex) << name;
    }
    // After the last port the index stays at 99 instead of moving to 100, so it remains a valid
    // table index. It therefore cannot show by itself whether port 99 is taken.
    EXPECT_EQ(99, crew::Module().nextPortIndex);

    Spawn("V100", "CrewCraft", -500.0);
    CrewCraft& late = Craft("V100");
    EXPECT_EQ(-2, late.initResult);
    EXPECT_EQ(0, late.crew.setupState);
    EXPECT_EQ(0, late.crew.AddCrewMember("Ann", 30, 70, 70, "Capt"));
    EXPECT_EQ(-1, PublishedSeats("V100"));
    // Port 99 still belongs to the hundredth vessel and publishes its own data.
    EXPECT_EQ(oapiGetVesselByName("V99"), crew::Module().airlockPortTable[99].ownHandle);
    ASSERT_EQ(1, Craft("V99").crew.AddCrewMember("Bob", 30, 70, 70, "Capt"));
    // Five seats less Bob.
    EXPECT_EQ(4, PublishedSeats("V99"));
    Steps(1);
    EXPECT_EQ("KORVAN3UMmu ERROR UMMU 2.0 not properly initialised in your code.", late.debugLines.back());
}

TEST_F(SetupTest, DefineAirlockRefusesABadBox) {
    const OBJHANDLE plain = Spawn("Plain", "PlainThing");
    CrewManager crew{};
    ASSERT_EQ(1, crew.InitCrew(plain));
    EXPECT_EQ(0, crew.DefineAirlock(1, 1, -1, -1, 3, -2, 4));
    EXPECT_EQ(0, crew.DefineAirlock(2, -1, 1, -1, 3, -2, 4));
    // A refused box keeps the state InitCrew left, 1, so DefineAirlock can be called again;
    // success moves it to 3.
    EXPECT_EQ(1, crew.setupState);
    ASSERT_EQ(1, crew.DefineAirlock(0, -1, 1, -1, 3, -2, 4));
    EXPECT_EQ(3, crew.setupState);
    EXPECT_EQ(0, crew.cachedDoorState);
    EXPECT_EQ(8, PublishedSeats("Plain"));  // the default seat limit
}

// The limit must lie within 1 to 100 and not below the crew aboard. Published seats are the limit
// less the crew: 100 - 3 = 97, and a limit equal to the crew, 3, publishes 0.
TEST_F(SetupTest, SeatLimit) {
    Spawn("KV1");
    CrewManager& crew = Craft("KV1").crew;
    EXPECT_EQ(0, crew.SetMaxCrew(0));
    EXPECT_EQ(0, crew.SetMaxCrew(101));
    AddMembers(crew, {"A", "B", "C"});
    ASSERT_EQ(1, crew.SetMaxCrew(100));
    EXPECT_EQ(97, PublishedSeats("KV1"));
    // A limit below the crew aboard would publish a negative count.
    EXPECT_EQ(0, crew.SetMaxCrew(2));
    EXPECT_EQ(100, crew.maxCrew);
    EXPECT_EQ(97, PublishedSeats("KV1"));
    ASSERT_EQ(1, crew.SetMaxCrew(3));
    EXPECT_EQ(0, PublishedSeats("KV1"));
}

TEST_F(SetupTest, EvaMeshMustFitTheHandoverRecord) {
    Spawn("KV1");
    CrewManager& crew = Craft("KV1").crew;
    // 38 characters is the longest path accepted. A refused one leaves the default mesh in place.
    const std::string fits(38, 'm');
    const std::string tooLong(39, 'm');
    EXPECT_EQ(0, crew.SetEvaMesh(tooLong.c_str()));
    EXPECT_STREQ("UMmu\\UMMu", crew.evaMesh);
    EXPECT_EQ(0, crew.SetEvaMesh(nullptr));
    EXPECT_EQ(1, crew.SetEvaMesh(fits.c_str()));
    EXPECT_EQ(fits, crew.evaMesh);
}

TEST_F(SetupTest, AirlockDoor) {
    Spawn("KV1");
    CrewManager& crew = Craft("KV1").crew;
    EXPECT_EQ(1, crew.IsAirlockOpen());
    // The manager answers 1 for a state of 2, which the port's own SetDoorState refuses with -1;
    // the door still reads open.
    EXPECT_EQ(1, crew.SetAirlockOpen(2));
    EXPECT_EQ(1, crew.IsAirlockOpen());
    EXPECT_EQ(1, crew.SetAirlockOpen(0));
    // The manager's cached state and the published point must change together, so both are
    // checked.
    EXPECT_EQ(0, crew.cachedDoorState);
    EXPECT_EQ(0, crew.IsAirlockOpen());
    sim::Vec3 pos, dir, rot;
    ASSERT_TRUE(Point("KV1", false, "UMmu", pos, dir, rot));
    ExpectVector(0, 0, 5, rot, "closed");
}

TEST_F(SetupTest, EvaPlacementAndDefaultsAfterInit) {
    Spawn("KV1");
    const CrewManager& crew = Craft("KV1").crew;
    // The craft's own limit, not the manager's default of 8.
    EXPECT_EQ(5, crew.maxCrew);
    EXPECT_EQ(-1, crew.loadMarker);
    EXPECT_EQ(100, crew.evaValue);
    EXPECT_DOUBLE_EQ(0.0585, crew.evaPosition[1]);
    EXPECT_DOUBLE_EQ(3.0, crew.evaPosition[2]);
    EXPECT_DOUBLE_EQ(2.0, crew.ejectVelocity[1]);
    EXPECT_EQ(0.0, crew.warningDeadline);  // version 2.0: no warnings
    EXPECT_EQ(oapiGetVesselByName("KV1"), crew.vesselHandle);
}

}  // namespace

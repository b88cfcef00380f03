// Crew vessels flown back into the open airlock box.
#include <string>
#include <vector>

#include "CrewFixture.h"
#include "CrewModule.h"

namespace {

class ArrivalTest : public CrewWorld {
protected:
    void SetUp() override {
        CrewWorld::SetUp();
        Spawn("KV1");
    }
    CrewManager& Crew() { return Craft("KV1").crew; }
    // A stand-in crew vessel at a place in KV1's frame with parent points of
    // these ids; the last carries (age, pulse, weight).
    void Probe(const std::string& name, double x, double y, double z,
               const std::vector<const char*>& ids = {"own", "U-Mm"}, const std::string& className = "UMmuProbe") {
        Spawn(name, className, 0, 2000, 0);
        sim::Error err;
        ASSERT_TRUE(sim_->Place(name, "KV1", sim::Vec3{x, y, z}, err)) << err.message;
        for (const char* id : ids) Vessel(name).CreateAttachment(true, _V(33, 72, 81), _V(0, 0, 0), _V(0, 0, 0), id);
    }
    // Steps long enough for at least three scans.
    void ScanSeveralTimes() { Steps(16); }
};

TEST_F(ArrivalTest, ACrewVesselInTheBoxComesAboardAndTheFocusReturns) {
    Probe("UMmu_Capt-John_Smith1", 0, 0, 3.5);
    sim::Error err;
    ASSERT_TRUE(sim_->SetFocus("UMmu_Capt-John_Smith1", err));
    ScanSeveralTimes();
    EXPECT_EQ(std::vector<int>{1}, Craft("KV1").arrivals);
    EXPECT_FALSE(sim_->Exists("UMmu_Capt-John_Smith1"));
    EXPECT_EQ("KV1", sim_->Focus());
    ASSERT_EQ(1, Crew().GetCrewCount());
    EXPECT_STREQ("John Smith1", Crew().GetNameBySlot(0));
    EXPECT_STREQ("John Smith1", Crew().GetLastArrivedName());
    EXPECT_STREQ("Capt", Crew().GetFunctionBySlot(0));
    EXPECT_EQ(33, Crew().roster[0].age);
    EXPECT_EQ(72, Crew().roster[0].pulse);
    EXPECT_EQ(81.0, Crew().roster[0].weight);
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 81, EmptyMass("KV1"));
    EXPECT_EQ(4, PublishedSeats("KV1"));
}

TEST_F(ArrivalTest, ANameWithoutFunctionCode) {
    Probe("UMmu_John_Smith", 0.5, 2.5, -1.5);
    ScanSeveralTimes();
    EXPECT_STREQ("John Smith", Crew().GetNameBySlot(0));
    EXPECT_STREQ("", Crew().GetFunctionBySlot(0));
}

// The member text is the crew vessel's name after its five-character prefix,
// at most 32 characters of it; a function code ends at the first "-".
TEST_F(ArrivalTest, TheMemberIsReadFromTheCrewVesselsName) {
    const struct {
        const char* vessel;
        const char* name;  // as kept aboard and as the last arrived
        const char* function;
    } cases[] = {
        {"UMmu_Engineer1-Abcdefghijklmnopqrstuvw", "Abcdefghijklmnopqrstuv", "Engi"},
        {"UMmu_Abcdefghijklmnopqrstuvwxyz0123456789_and_more_of_a_long_name", "Abcdefghijklmnopqrstuvwxy", ""},
        {"EVA01Ann_Lee", "Ann Lee", ""},
        {"UMmu_-Bo", "Bo", ""},
    };
    for (const auto& c : cases) {
        Probe(c.vessel, 0, 0, 1);
        for (int i = 0; i < 16 && sim_->Exists(c.vessel); ++i) Steps(1);
        EXPECT_FALSE(sim_->Exists(c.vessel)) << c.vessel;
        const int last = Crew().GetCrewCount() - 1;
        ASSERT_LE(0, last) << c.vessel;
        EXPECT_STREQ(c.name, Crew().GetNameBySlot(last)) << c.vessel;
        EXPECT_STREQ(c.function, Crew().GetFunctionBySlot(last)) << c.vessel;
        EXPECT_STREQ(c.name, Crew().GetLastArrivedName()) << c.vessel;
    }
}

TEST_F(ArrivalTest, OnlyVesselsStrictlyInsideTheBoxAndOfTheRightKind) {
    Probe("UMmu_Far", 0, 0, 4.5);
    Probe("UMmu_OnFace", 1.0, 0, 0);
    Probe("UMmu_Below", 0, -1.0, 0);
    Probe("UMmu_OnePoint", 0, 0, 1, {"U-Mm"});
    Probe("UMmu_WrongId", 0, 0, 1, {"U-Mm", "own"});
    Probe("UMmu_Lower", 0, 0, 1, {"own", "u-mm"});
    Probe("UMmu_Class", 0, 0, 1, {"own", "U-Mm"}, "umMUProbe");
    Probe("UMmu_NoPoints", 0, 0, 1, {});
    ScanSeveralTimes();
    EXPECT_TRUE(Craft("KV1").arrivals.empty());
    EXPECT_EQ(0, Crew().GetCrewCount());
    EXPECT_EQ(9u, sim_->VesselNames().size());
}

TEST_F(ArrivalTest, AClosedDoorScansNothingAndStopsTheTimer) {
    ASSERT_EQ(1, Crew().SetAirlockOpen(0));
    Probe("UMmu_Ann", 0, 0, 1);
    const double timer = crew::Module().airlockPortTable[Crew().portIndex].scanTimer;
    ScanSeveralTimes();
    EXPECT_EQ(timer, crew::Module().airlockPortTable[Crew().portIndex].scanTimer);
    EXPECT_TRUE(sim_->Exists("UMmu_Ann"));
    ASSERT_EQ(1, Crew().SetAirlockOpen(1));
    ScanSeveralTimes();
    EXPECT_FALSE(sim_->Exists("UMmu_Ann"));
}

TEST_F(ArrivalTest, OneArrivalPerScanInTheOrderOfTheVesselList) {
    Probe("UMmu_First", 0, 0, 1);
    Probe("UMmu_Second", 0, 0, 2);
    for (int i = 0; i < 16 && Craft("KV1").arrivals.empty(); ++i) Steps(1);
    ASSERT_EQ(1u, Craft("KV1").arrivals.size());
    EXPECT_STREQ("First", Crew().GetNameBySlot(0));
    EXPECT_TRUE(sim_->Exists("UMmu_Second"));
    Steps(5);  // the next scan, 0.3125 s later
    EXPECT_EQ(2u, Craft("KV1").arrivals.size());
    EXPECT_STREQ("Second", Crew().GetNameBySlot(1));
}

// Vessels the craft cannot take are skipped, never a reason to stop the
// scan: a transfer vessel for another craft, and crew vessels whose names
// give no member name (which could never be read back from a scenario).
TEST_F(ArrivalTest, VesselsThatAreNotOursToTakeHoldNobodyUp) {
    Probe("UMmuTElsewhere", 0, 0, 50);
    Probe("Bob", 0, 0, 1);
    Probe("UMmu_Capt-", 0, 0, 1);
    Probe("UMmu_Ann", 0, 0, 1);
    ScanSeveralTimes();
    EXPECT_EQ(std::vector<int>{1}, Craft("KV1").arrivals);
    ASSERT_EQ(1, Crew().GetCrewCount());
    EXPECT_STREQ("Ann", Crew().GetNameBySlot(0));
    EXPECT_TRUE(sim_->Exists("UMmuTElsewhere"));
    EXPECT_TRUE(sim_->Exists("Bob"));
    EXPECT_TRUE(sim_->Exists("UMmu_Capt-"));
}

TEST_F(ArrivalTest, WithoutAFreeSeatTheCrewVesselWaitsOutside) {
    AddMembers(Crew(), {"A", "B", "C", "D", "E"});
    Probe("UMmu_Ann", 0, 0, 1);
    ScanSeveralTimes();
    EXPECT_TRUE(sim_->Exists("UMmu_Ann"));
    EXPECT_TRUE(Craft("KV1").arrivals.empty());
    EXPECT_EQ(5, Crew().GetCrewCount());
    ASSERT_EQ(1, Crew().RemoveCrewMember("C"));
    ScanSeveralTimes();
    EXPECT_FALSE(sim_->Exists("UMmu_Ann"));
    EXPECT_EQ(std::vector<int>{1}, Craft("KV1").arrivals);
    EXPECT_EQ(5, Crew().GetCrewCount());
}

TEST_F(ArrivalTest, AMemberWhoJustLeftComesBackOnceTheCrewPointShows) {
    AddMembers(Crew(), {"Ann"});
    ASSERT_EQ(1, Crew().EvaMember("Ann"));
    Steps(16);  // the stand-in shows its crew point 3 s after creation
    EXPECT_TRUE(sim_->Exists("UMmu_Capt-Ann"));
    Steps(3 * 16);
    EXPECT_FALSE(sim_->Exists("UMmu_Capt-Ann"));
    EXPECT_STREQ("Ann", Crew().GetNameBySlot(0));
    EXPECT_EQ(70.0, Crew().roster[0].weight);
}

}  // namespace

// The arrival scans of one frame share one list of candidate vessels. These
// cases change the host's vessel list between two scans, inside one frame
// and across frames, and check that each scan still takes the vessel a walk
// over every vessel would take and never touches a vessel that is gone
// (the sanitizer build turns a use of a destroyed vessel into a failure).
#include <string>

#include "AirlockPort.h"
#include "CrewFixture.h"
#include "CrewModule.h"

namespace {

class ArrivalCandidatesTest : public CrewWorld {
protected:
    void SetUp() override {
        CrewWorld::SetUp();
        Spawn("KV1", "CrewCraft", 0, 1000, 0);
        Spawn("KV2", "CrewCraft", 500, 1000, 0);
    }
    crew::AirlockPort& Port(const std::string& craft) {
        return crew::Module().airlockPortTable[Craft(craft).crew.portIndex];
    }
    // A crew vessel showing its member point, at a place in the frame of `craft`.
    void CrewVessel(const std::string& name, const std::string& craft, double x, double y, double z) {
        Spawn(name, "UMmuProbe", 0, 3000, 0);
        sim::Error err;
        ASSERT_TRUE(sim_->Place(name, craft, sim::Vec3{x, y, z}, err)) << err.message;
        GiveMemberPoint(name);
    }
    void GiveMemberPoint(const std::string& name) {
        Vessel(name).CreateAttachment(true, _V(0, 0, 0), _V(0, 0, 0), _V(0, 0, 0), "own");
        Vessel(name).CreateAttachment(true, _V(33, 72, 81), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
    }
    void Delete(const std::string& name) {
        sim::Error err;
        ASSERT_TRUE(sim_->Delete(name, err)) << err.message;
    }
    // The craft's port scans now, within the current frame, as when its timer
    // runs out: the name of the vessel it would take, or "".
    std::string ScanNow(const std::string& craft) {
        crew::AirlockPort& port = Port(craft);
        port.scanTimer = 1.0;
        const int result = port.ScanForArrivals();
        if (result <= 0) return "";
        char name[64] = {};
        oapiGetObjectName(port.pendingArrival, name, sizeof name);
        port.pendingArrival = nullptr;
        return name;
    }
};

TEST_F(ArrivalCandidatesTest, VesselsDeletedOrCreatedBetweenTwoScansOfAFrame) {
    CrewVessel("UMmu_Far", "KV1", 0, 0, 40);
    CrewVessel("UMmu_Ann", "KV2", 0, 0, 1);
    EXPECT_EQ("", ScanNow("KV1"));  // the list of this frame is built here

    // Deleted (and destroyed at once, outside a frame) before the next scan.
    Delete("UMmu_Far");
    EXPECT_EQ("UMmu_Ann", ScanNow("KV2"));
    Delete("UMmu_Ann");
    EXPECT_EQ("", ScanNow("KV2"));

    // One deleted and one created: the count is as at the last scan.
    CrewVessel("UMmu_Bo", "KV1", 0, 0, 40);
    EXPECT_EQ("", ScanNow("KV2"));
    Delete("UMmu_Bo");
    CrewVessel("UMmu_Cy", "KV2", 0, 0, 1);
    EXPECT_EQ("UMmu_Cy", ScanNow("KV2"));
    Delete("UMmu_Cy");
    // The same with a vessel of another class deleted.
    Spawn("P1", "Plain");
    EXPECT_EQ("", ScanNow("KV1"));
    Delete("P1");
    CrewVessel("UMmu_Di", "KV2", 0, 0, 1);
    EXPECT_EQ("UMmu_Di", ScanNow("KV2"));
    EXPECT_EQ("", ScanNow("KV1"));
}

TEST_F(ArrivalCandidatesTest, ACrewVesselThatLeftByEvaInTheSameFrameIsSeen) {
    ASSERT_EQ(1, Craft("KV2").crew.AddCrewMember("Ann", 30, 70, 70, "Capt"));
    EXPECT_EQ("", ScanNow("KV2"));
    ASSERT_EQ(1, Craft("KV2").crew.EvaMember("Ann"));
    GiveMemberPoint("UMmu_Capt-Ann");  // the crew add-on shows it later
    EXPECT_EQ("", ScanNow("KV1"));
    EXPECT_EQ("UMmu_Capt-Ann", ScanNow("KV2"));
}

TEST_F(ArrivalCandidatesTest, FramesLaterVesselsAreSeenWhereTheyAreThen) {
    CrewVessel("UMmu_Ann", "KV1", 0, 0, 40);
    Steps(16);
    EXPECT_TRUE(Craft("KV1").arrivals.empty());
    sim::Error err;
    ASSERT_TRUE(sim_->Place("UMmu_Ann", "KV1", sim::Vec3{0, 0, 1}, err)) << err.message;
    Steps(16);
    EXPECT_EQ(std::vector<int>{1}, Craft("KV1").arrivals);
    EXPECT_FALSE(sim_->Exists("UMmu_Ann"));
    // Taken aboard in a frame in which KV2 scans too.
    CrewVessel("UMmu_Bo", "KV2", 0, 0, 1);
    Port("KV1").scanTimer = 1.0;
    Port("KV2").scanTimer = 1.0;
    CrewVessel("UMmu_Cy", "KV1", 0, 0, 1);
    Steps(1);
    EXPECT_EQ((std::vector<int>{1, 1}), Craft("KV1").arrivals);
    EXPECT_EQ(std::vector<int>{1}, Craft("KV2").arrivals);
    EXPECT_EQ((std::vector<std::string>{"KV1", "KV2"}), sim_->VesselNames());
}

// A list that does not match the host's any more (here: made not to) makes
// the scan walk every vessel instead.
TEST_F(ArrivalCandidatesTest, AListThatNoLongerMatchesTheHostsIsNotTrusted) {
    CrewVessel("UMmu_Far", "KV1", 0, 0, 40);
    CrewVessel("UMmu_Ann", "KV1", 0, 0, 1);
    EXPECT_EQ("", ScanNow("KV2"));
    crew::ArrivalCandidates& list = crew::Module().arrivalCandidates;
    ASSERT_EQ(2, list.count);
    list.entries[0].handle = oapiGetVesselByName("KV2");
    list.count = 1;
    EXPECT_EQ("UMmu_Ann", ScanNow("KV1"));
}

TEST_F(ArrivalCandidatesTest, MoreCrewVesselsThanTheListHoldsAreAllLookedAt) {
    for (int i = 0; i < crew::kArrivalCandidateCapacity + 2; ++i) {
        const std::string name = "UMmu_Far" + std::to_string(i);
        ASSERT_TRUE(Spawn(name, "UMmuProbe", 0, 3000, 0) != nullptr) << name;
    }
    CrewVessel("UMmu_Ann", "KV1", 0, 0, 1);
    EXPECT_EQ("", ScanNow("KV2"));
    EXPECT_EQ("UMmu_Ann", ScanNow("KV1"));
}

}  // namespace

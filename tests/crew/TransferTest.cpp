// Transfers between docked vessels: the transfer vessel and its record on the
// sending side, the arrival on the receiving side, and every refusal.
#include <filesystem>
#include <string>

#include "CrewFixture.h"
#include "HandoverRecord.h"

namespace {

class TransferTest : public CrewWorld {
protected:
    void SetUp() override {
        CrewWorld::SetUp();
        Spawn("KV1");
    }
    CrewManager& Crew() { return Craft("KV1").crew; }
    void Dock(const std::string& other) {
        sim::Error err;
        ASSERT_TRUE(sim_->Dock("KV1", other, err)) << err.message;
    }
    // Steps until the receiver reported an arrival, at most 2 s.
    void StepUntilArrival(const std::string& receiver) {
        for (int i = 0; i < 32 && Craft(receiver).arrivals.empty(); ++i) Steps(1);
    }
    void ExpectAnnAboardKV1(size_t vessels) {
        EXPECT_EQ(1, Crew().GetCrewCount());
        EXPECT_STREQ("Ann", Crew().GetNameBySlot(0));
        EXPECT_DOUBLE_EQ(kCraftEmptyMass + 70, EmptyMass("KV1"));
        EXPECT_EQ(vessels, sim_->VesselNames().size());
    }
    // A plain docking partner with child points of these ids and door states.
    void PlainPartner(const std::string& name, const std::vector<std::pair<const char*, double>>& points) {
        Spawn(name, "PlainThing", 0, 1000, 20);
        VESSEL& partner = Vessel(name);
        double offset = 0;
        for (const auto& point : points) {
            partner.CreateAttachment(false, _V(-1 + offset, 1 + offset, 0), _V(2, 4, 6), _V(point.second, 0, 3),
                                     point.first);
            offset += 10;
        }
        Dock(name);
    }
};

TEST_F(TransferTest, TheMemberMovesToTheDockedCraft) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    AddMembers(Crew(), {"Ann"});
    const std::string focus = sim_->Focus();
    ASSERT_EQ(2, Crew().EvaMember("ann"));
    EXPECT_STREQ("Ann", Crew().GetLastLeftName());
    EXPECT_EQ(0, Crew().GetCrewCount());
    EXPECT_DOUBLE_EQ(kCraftEmptyMass, EmptyMass("KV1"));

    sim::VesselInfo info;
    ASSERT_TRUE(sim_->Info("UMmuTStation", info));
    EXPECT_EQ("UMmu", info.className);
    sim::Vec3 centre;
    ASSERT_TRUE(sim_->Offset("UMmuTStation", "Station", centre));
    EXPECT_NEAR(0.0, centre.x, 1e-9);
    EXPECT_NEAR(1.0, centre.y, 1e-9);
    EXPECT_NEAR(1.0, centre.z, 1e-9);
    sim::Vec3 pos, dir, rot;
    ASSERT_TRUE(Point("UMmuTStation", true, "U-Mm", pos, dir, rot));
    EXPECT_EQ(30.0, pos.x);
    EXPECT_EQ(70.0, pos.y);
    EXPECT_EQ(70.0, pos.z);
    crew::HandoverRecord record{};
    ASSERT_TRUE(crew::ReadHandoverFile(crew::kTransferHandoverFile, record));
    EXPECT_STREQ("UMmu_Capt-Ann", record.name);
    EXPECT_STREQ("", record.mesh);
    EXPECT_EQ(30, record.age);
    EXPECT_EQ(0, record.ejected);
    EXPECT_EQ(0, record.reserved);

    StepUntilArrival("Station");
    ASSERT_EQ(std::vector<int>{2}, Craft("Station").arrivals);
    CrewManager& station = Craft("Station").crew;
    EXPECT_STREQ("Ann", station.GetLastArrivedName());
    EXPECT_STREQ("Capt", station.GetFunctionByName("Ann"));
    EXPECT_EQ(30, station.GetAgeByName("Ann"));
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 70, EmptyMass("Station"));
    EXPECT_EQ(4, PublishedSeats("Station"));
    EXPECT_FALSE(sim_->Exists("UMmuTStation"));
    EXPECT_FALSE(FileExists("config/UMmutmpT.cfg"));
    EXPECT_EQ(focus, sim_->Focus());  // a transfer does not move the focus
    EXPECT_TRUE(Craft("KV1").arrivals.empty());
}

// Whatever the roster holds reaches the receiver unchanged: the highest
// ages and pulses it takes, and names of its full 25 characters.
TEST_F(TransferTest, WhatTheRosterHeldIsHandedOverUnchanged) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    const struct {
        const char* name;
        int age, pulse;
    } members[] = {{"Abcdefghijklmnopqrstuvwxy", 120, 140}, {"Old", 121, 141}, {"Older", 140, 180}};
    CrewManager& station = Craft("Station").crew;
    for (const auto& m : members) {
        ASSERT_EQ(1, Crew().AddCrewMember(m.name, m.age, m.pulse, 80, "Sci")) << m.name;
        ASSERT_EQ(2, Crew().EvaMember(m.name)) << m.name;
        sim::Vec3 pos, dir, rot;
        ASSERT_TRUE(Point("UMmuTStation", true, "U-Mm", pos, dir, rot)) << m.name;
        EXPECT_EQ(m.age, pos.x) << m.name;
        EXPECT_EQ(m.pulse, pos.y) << m.name;
        EXPECT_EQ(80.0, pos.z) << m.name;
        crew::HandoverRecord record{};
        ASSERT_TRUE(crew::ReadHandoverFile(crew::kTransferHandoverFile, record)) << m.name;
        EXPECT_EQ(m.age, record.age) << m.name;
        EXPECT_EQ(m.pulse, record.pulse) << m.name;

        Craft("Station").arrivals.clear();
        StepUntilArrival("Station");
        ASSERT_EQ(std::vector<int>{2}, Craft("Station").arrivals) << m.name;
        const int slot = station.GetCrewCount() - 1;
        EXPECT_STREQ(m.name, station.GetNameBySlot(slot));
        EXPECT_STREQ("Sci", station.GetFunctionBySlot(slot)) << m.name;
        EXPECT_EQ(m.age, station.roster[slot].age) << m.name;
        EXPECT_EQ(m.pulse, station.roster[slot].pulse) << m.name;
        EXPECT_EQ(80.0, station.roster[slot].weight) << m.name;
    }
}

TEST_F(TransferTest, RefusalsLeaveBothRostersAndCreateNothing) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    AddMembers(Crew(), {"Ann"});
    CrewManager& station = Craft("Station").crew;

    ASSERT_EQ(1, station.SetAirlockOpen(0));
    EXPECT_EQ(-2, Crew().EvaMember("Ann"));
    ExpectAnnAboardKV1(2);

    AddMembers(station, {"A", "B", "C", "D", "E"});  // full, door still closed
    EXPECT_EQ(-3, Crew().EvaMember("Ann"));
    EXPECT_EQ(-3, Crew().EvaMember("Nobody"));  // the docked vessel is looked at before the name
    ASSERT_EQ(1, station.SetAirlockOpen(1));
    EXPECT_EQ(-3, Crew().EvaMember("Ann"));

    ASSERT_EQ(1, Crew().SetAirlockOpen(0));
    EXPECT_EQ(-1, Crew().EvaMember("Ann"));
    ExpectAnnAboardKV1(2);
    EXPECT_FALSE(FileExists("config/UMmutmpT.cfg"));
}

// A partner whose crew point lies absurdly far away would put the transfer
// vessel where the host cannot hold it: no vessel, and the member stays.
TEST_F(TransferTest, APartnerPointFarAwayKeepsTheMemberAboard) {
    Spawn("Far", "PlainThing", 0, 1000, 20);
    Vessel("Far").CreateAttachment(false, _V(0, 0, 7e276), _V(2, 4, 6), _V(1, 0, 3), "UMmu");
    Dock("Far");
    AddMembers(Crew(), {"Ann"});
    EXPECT_NE(1, Crew().EvaMember("Ann"));
    ExpectAnnAboardKV1(2);
}

TEST_F(TransferTest, APartnerWithoutAnOpenUmmuPort) {
    AddMembers(Crew(), {"Ann"});
    PlainPartner("Bare", {});
    EXPECT_EQ(-5, Crew().EvaMember("Ann"));
    sim::Error err;
    ASSERT_TRUE(sim_->Undock("KV1", err));
    PlainPartner("Other", {{"UMmuT", 1}, {"ummu", 1}});
    EXPECT_EQ(-5, Crew().EvaMember("Ann"));
    ASSERT_TRUE(sim_->Undock("KV1", err));
    PlainPartner("Closed", {{"UMmu", 0}, {"UMmu", 0}});
    EXPECT_EQ(-2, Crew().EvaMember("Ann"));
    ExpectAnnAboardKV1(4);
}

TEST_F(TransferTest, TheFirstOpenPortReceives) {
    AddMembers(Crew(), {"Ann"});
    PlainPartner("Depot", {{"UMmuT", 1}, {"UMmu", 0}, {"UMmu", 1}});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    sim::Vec3 centre;
    ASSERT_TRUE(sim_->Offset("UMmuTDepot", "Depot", centre));
    // Third point: box x from 19 to 21, y from 0 to 2, z from 4 to 6.
    EXPECT_NEAR(20.0, centre.x, 1e-9);
    EXPECT_NEAR(1.0, centre.y, 1e-9);
    EXPECT_NEAR(5.0, centre.z, 1e-9);
}

TEST_F(TransferTest, AReceiverWithABlankInItsNameRecognisesItsTransfer) {
    Spawn("My Station", "CrewCraft", 0, 1000, 20);
    Dock("My Station");
    AddMembers(Crew(), {"Ann"});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    EXPECT_TRUE(sim_->Exists("UMmuTMy_Station"));
    StepUntilArrival("My Station");
    EXPECT_EQ(std::vector<int>{2}, Craft("My Station").arrivals);
    EXPECT_STREQ("Ann", Craft("My Station").crew.GetNameBySlot(0));
    EXPECT_FALSE(sim_->Exists("UMmuTMy_Station"));
}

TEST_F(TransferTest, AReceiverNameThatDoesNotFitIsRefused) {
    const std::string fits(33, 's');
    const std::string tooLong(34, 'l');
    Spawn(tooLong, "CrewCraft", 0, 1000, 20);
    Spawn(fits, "CrewCraft", 0, 1000, 40);
    AddMembers(Crew(), {"Ann"});
    Dock(tooLong);
    EXPECT_EQ(-6, Crew().EvaMember("Ann"));
    ExpectAnnAboardKV1(3);
    EXPECT_FALSE(FileExists("config/UMmutmpT.cfg"));
    sim::Error err;
    ASSERT_TRUE(sim_->Undock("KV1", err));
    Dock(fits);
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    StepUntilArrival(fits);
    EXPECT_EQ(1, Craft(fits).crew.GetCrewCount());
}

TEST_F(TransferTest, AnUnwritableHandoverFileKeepsTheMemberAboard) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    AddMembers(Crew(), {"Ann"});
    std::filesystem::remove_all("config");
    EXPECT_EQ(-6, Crew().EvaMember("Ann"));
    ExpectAnnAboardKV1(2);
}

// The module keeps the record of every transfer it sent until the receiver
// takes the member in, so transfers between its craft do not wait for each
// other; only one whose transfer vessel name is taken waits.
TEST_F(TransferTest, TransfersBetweenCraftOfTheModuleRunSideBySide) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Spawn("Depot", "CrewCraft", 0, 1000, 40);
    Spawn("Yard", "CrewCraft", 0, 1000, 60);
    Dock("Station");
    sim::Error err;
    ASSERT_TRUE(sim_->Dock("Depot", "Yard", err)) << err.message;
    AddMembers(Crew(), {"Ann", "Bob"});
    AddMembers(Craft("Depot").crew, {"Dan"});
    AddMembers(Craft("Station").crew, {"Sid"});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    EXPECT_EQ(-8, Crew().EvaMember("Bob"));  // UMmuTStation still waits
    EXPECT_EQ(2, Craft("Station").crew.EvaMember("Sid"));
    EXPECT_EQ(2, Craft("Depot").crew.EvaMember("Dan"));  // overwrites the hand-over file
    StepUntilArrival("Station");
    StepUntilArrival("KV1");
    StepUntilArrival("Yard");
    EXPECT_STREQ("Ann", Craft("Station").crew.GetNameBySlot(0));
    EXPECT_STREQ("Sid", Crew().GetNameBySlot(1));
    EXPECT_STREQ("Dan", Craft("Yard").crew.GetNameBySlot(0));
    EXPECT_EQ(1, Craft("Station").crew.GetCrewCount());
}

// A receiver of another module reads only the hand-over file: while its
// transfer waits, nothing may overwrite that file, unless its receiver is gone.
TEST_F(TransferTest, ATransferThatNeedsTheFileWaitsOnlyWhileItsReceiverExists) {
    PlainPartner("Outpost", {{"UMmu", 1}});
    Spawn("Station", "CrewCraft", 0, 1000, 40);
    Spawn("Depot", "CrewCraft", 0, 1000, 60);
    sim::Error err;
    ASSERT_TRUE(sim_->Dock("Station", "Depot", err)) << err.message;
    AddMembers(Crew(), {"Ann"});
    AddMembers(Craft("Station").crew, {"Sid"});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    EXPECT_EQ(-6, Craft("Station").crew.EvaMember("Sid"));
    ASSERT_TRUE(sim_->Delete("Outpost", err));
    EXPECT_EQ(2, Craft("Station").crew.EvaMember("Sid"));
    EXPECT_TRUE(sim_->Exists("UMmuTOutpost"));  // Ann waits in it, nobody lost
}

TEST_F(TransferTest, ATakenTransferVesselNameRefusesTheTransfer) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Spawn("UMmuTStation", "PlainThing", 0, 1000, 200);  // a suffixed name would never be recognised
    Dock("Station");
    AddMembers(Crew(), {"Ann"});
    EXPECT_EQ(-8, Crew().EvaMember("Ann"));
    ExpectAnnAboardKV1(3);
}

// The hand-over file removed, cut short or holding another member: the
// receiver takes the member from the record the module kept.
TEST_F(TransferTest, AMissingOrWrongHandoverFileLosesNobody) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    AddMembers(Crew(), {"Ann", "Bob", "Cy"});
    const char* const damage[] = {"remove", "cut", "other"};
    for (const char* how : damage) {
        const std::string name = Crew().GetNameBySlot(0);
        ASSERT_EQ(2, Crew().EvaMemberInSlot(0)) << how;
        if (how == damage[0]) std::filesystem::remove("config/UMmutmpT.cfg");
        if (how == damage[1]) WriteFile("config/UMmutmpT.cfg", std::string(60, 'x'));
        if (how == damage[2]) {
            crew::HandoverRecord other = {};
            snprintf(other.name, sizeof other.name, "UMmu_Doc-Zed");
            other.age = 30;
            other.pulse = 70;
            other.weight = 70;
            ASSERT_TRUE(crew::WriteHandoverFile("config\\UMmutmpT.cfg", other));
        }
        Craft("Station").arrivals.clear();
        StepUntilArrival("Station");
        EXPECT_EQ(std::vector<int>{2}, Craft("Station").arrivals) << how;
        EXPECT_FALSE(sim_->Exists("UMmuTStation")) << how;
        const int count = Craft("Station").crew.GetCrewCount();
        ASSERT_GT(count, 0) << how;
        EXPECT_EQ(name, Craft("Station").crew.GetNameBySlot(count - 1)) << how;
    }
    EXPECT_EQ(0, Crew().GetCrewCount());
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 210, EmptyMass("Station"));
}

// A transfer vessel for this craft whose member nobody can name (another
// module's, with its file gone or holding an all-zero record): she comes
// aboard unnamed, as her vessel carries her, and the airlock is free again.
TEST_F(TransferTest, ATransferVesselWhoseMemberCannotBeNamedBringsHerAboardUnnamed) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    for (bool zeroFile : {false, true}) {
        if (zeroFile) WriteFile("config/UMmutmpT.cfg", std::string(crew::kHandoverRecordSize, '\0'));
        Spawn("UMmuTStation", "UMmuProbe", 0, 1000, 20);
        Vessel("UMmuTStation").CreateAttachment(true, _V(0, 0, 0), _V(0, 0, 0), _V(0, 0, 0), "own");
        Vessel("UMmuTStation").CreateAttachment(true, _V(44, 66, 77), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
        Craft("Station").arrivals.clear();
        StepUntilArrival("Station");
        EXPECT_EQ(std::vector<int>{2}, Craft("Station").arrivals) << zeroFile;
        EXPECT_FALSE(sim_->Exists("UMmuTStation")) << zeroFile;
    }
    CrewManager& station = Craft("Station").crew;
    ASSERT_EQ(2, station.GetCrewCount());
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_STREQ("Unnamed", station.GetNameBySlot(slot));
        EXPECT_STREQ("", station.GetFunctionBySlot(slot));
        EXPECT_EQ(44, station.roster[slot].age);
        EXPECT_EQ(66, station.roster[slot].pulse);
        EXPECT_EQ(77.0, station.roster[slot].weight);
    }
    EXPECT_TRUE(FileExists("config/UMmutmpT.cfg"));  // the file is not hers
}

// The crew vessel's class may add parent points of its own after the
// sender's "U-Mm": the receiver still finds the member it carries.
TEST_F(TransferTest, APointAddedAfterTheMembersPointHidesNobody) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    AddMembers(Crew(), {"Ann"});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    Vessel("UMmuTStation").CreateAttachment(true, _V(0, 0, 0), _V(0, 0, 1), _V(0, 1, 0), "later");
    StepUntilArrival("Station");
    EXPECT_EQ(std::vector<int>{2}, Craft("Station").arrivals);
    EXPECT_STREQ("Ann", Craft("Station").crew.GetNameBySlot(0));
}

TEST_F(TransferTest, AFullReceiverLeavesTheTransferWaiting) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    AddMembers(Crew(), {"Ann"});
    CrewManager& station = Craft("Station").crew;
    AddMembers(station, {"A", "B", "C", "D"});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    AddMembers(station, {"E"});  // the last seat goes before the scan
    Steps(32);
    EXPECT_TRUE(sim_->Exists("UMmuTStation"));
    EXPECT_TRUE(FileExists("config/UMmutmpT.cfg"));
    EXPECT_TRUE(Craft("Station").arrivals.empty());
    EXPECT_EQ(5, station.GetCrewCount());

    ASSERT_EQ(1, station.RemoveCrewMember("E"));
    StepUntilArrival("Station");
    EXPECT_EQ(std::vector<int>{2}, Craft("Station").arrivals);
    EXPECT_STREQ("Ann", station.GetNameBySlot(4));
    EXPECT_FALSE(sim_->Exists("UMmuTStation"));
}

// "R 0" and "R_0" give the same transfer vessel name: the member reaches the
// craft she was sent to, in this session and after a save and a fresh load,
// whichever of the two comes first in the vessel list.
TEST_F(TransferTest, TheReceiverIsTheCraftAddressedWhenBlanksMakeNamesAlike) {
    for (bool toBlanked : {true, false}) {
        SCOPED_TRACE(toBlanked ? "to R 0" : "to R_0");
        const std::string receiver = toBlanked ? "R 0" : "R_0", other = toBlanked ? "R_0" : "R 0";
        Spawn("R 0", "CrewCraft", 0, 1000, 20);
        Spawn("R_0", "CrewCraft", 0, 1000, 40);
        Dock(receiver);
        AddMembers(Crew(), {"Ann"});
        ASSERT_EQ(2, Crew().EvaMember("Ann"));
        Craft(receiver).crew.SetAirlockOpen(0);
        ASSERT_TRUE(sim_->Exists("UMmuTR_0"));
        for (bool reload : {false, true}) {
            if (reload) {
                std::filesystem::remove("config/UMmutmpT.cfg");
                LoadAgain(sim_->SaveScenarioText(), true);
            }
            Craft(receiver).crew.SetAirlockOpen(0);
            Steps(32);
            EXPECT_TRUE(sim_->Exists("UMmuTR_0")) << reload;  // not taken by the other craft
            EXPECT_EQ(0, Craft(other).crew.GetCrewCount()) << reload;
        }
        Craft(receiver).crew.SetAirlockOpen(1);
        StepUntilArrival(receiver);
        EXPECT_FALSE(sim_->Exists("UMmuTR_0"));
        ASSERT_EQ(1, Craft(receiver).crew.GetCrewCount());
        EXPECT_STREQ("Ann", Craft(receiver).crew.GetNameBySlot(0));
        sim::Error err;
        ASSERT_TRUE(sim_->Delete("R 0", err)) << err.message;
        ASSERT_TRUE(sim_->Delete("R_0", err)) << err.message;
    }
}

// The longest receiver name that fits a transfer vessel's: its waiting
// record is saved and read back, and the member arrives after a fresh load.
TEST_F(TransferTest, ALongReceiversWaitingRecordIsReadBackAfterASave) {
    const std::string receiver(33, 'R');
    Spawn(receiver, "CrewCraft", 0, 1000, 20);
    Dock(receiver);
    AddMembers(Crew(), {"Ann"});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    Craft(receiver).crew.SetAirlockOpen(0);
    std::filesystem::remove("config/UMmutmpT.cfg");
    LoadAgain(sim_->SaveScenarioText(), true);
    StepUntilArrival(receiver);
    EXPECT_EQ(std::vector<int>{2}, Craft(receiver).arrivals);
    ASSERT_EQ(1, Craft(receiver).crew.GetCrewCount());
    EXPECT_STREQ("Ann", Craft(receiver).crew.GetNameBySlot(0));
    EXPECT_STREQ("Capt", Craft(receiver).crew.GetFunctionBySlot(0));
}

// The record of a waiting transfer outlives the last craft of the module:
// the receiver, then the sender deleted, a craft of the module that comes
// later saves it, and the receiver, back after a fresh load without the
// hand-over file, takes her in under her name.
TEST_F(TransferTest, AWaitingRecordOutlivesTheLastCraftOfTheModule) {
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    Dock("Station");
    AddMembers(Crew(), {"Ann"});
    ASSERT_EQ(2, Crew().EvaMember("Ann"));
    Craft("Station").crew.SetAirlockOpen(0);
    sim::Error err;
    ASSERT_TRUE(sim_->Delete("Station", err)) << err.message;
    ASSERT_TRUE(sim_->Delete("KV1", err)) << err.message;
    Steps(8);
    Spawn("Yard", "CrewCraft", 0, 1000, 60);
    const std::string saved = sim_->SaveScenarioText();
    EXPECT_NE(std::string::npos, saved.find("UMMUTRANSFER Station Capt-Ann-30-70-70")) << saved;

    std::filesystem::remove("config/UMmutmpT.cfg");
    LoadAgain(saved, true);
    Spawn("Station", "CrewCraft", 0, 1000, 20);
    StepUntilArrival("Station");
    ASSERT_EQ(1, Craft("Station").crew.GetCrewCount());
    EXPECT_STREQ("Ann", Craft("Station").crew.GetNameBySlot(0));
    EXPECT_FALSE(sim_->Exists("UMmuTStation"));
}

// Two transfers waiting at one save, their receivers' doors shut: KV1 sent
// Ann to Station, Yard sent Bob to Depot; both members carry the same age,
// pulse and weight. The hand-over file holds Bob, the last one written.
class PendingTransferTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        Spawn("Station", "CrewCraft", 0, 1000, 20);
        Spawn("Yard", "CrewCraft", 0, 1000, 60);
        Spawn("Depot", "CrewCraft", 0, 1000, 80);
        Dock("Station");
        sim::Error err;
        ASSERT_TRUE(sim_->Dock("Yard", "Depot", err)) << err.message;
        AddMembers(Crew(), {"Ann"}, 70, "Capt");
        AddMembers(Craft("Yard").crew, {"Bob"}, 70, "Doc");
        ASSERT_EQ(2, Crew().EvaMember("Ann"));
        Craft("Station").crew.SetAirlockOpen(0);
        ASSERT_EQ(2, Craft("Yard").crew.EvaMember("Bob"));
        Craft("Depot").crew.SetAirlockOpen(0);
        Steps(8);
        ASSERT_TRUE(sim_->Exists("UMmuTStation"));
        ASSERT_TRUE(sim_->Exists("UMmuTDepot"));
    }
    std::vector<std::string> LinesOf(const std::string& vessel, const std::string& keyword) {
        std::vector<std::pair<std::string, std::string>> lines;
        EXPECT_TRUE(sim_->SavedLines(vessel, lines)) << vessel;
        std::vector<std::string> values;
        for (const auto& line : lines)
            if (line.first == keyword) values.push_back(line.second);
        return values;
    }
    // Every craft's crew, as it would be saved.
    std::string Everyone() {
        std::string all;
        for (const char* craft : {"KV1", "Station", "Yard", "Depot"}) {
            all += std::string(craft) + ":";
            for (const std::string& line : LinesOf(craft, "UMMUCREW")) all += " " + line;
            all += ";";
        }
        return all;
    }
};

TEST_F(PendingTransferTest, EachWaitingMemberReachesItsReceiverOnceAfterAReload) {
    EXPECT_EQ(std::vector<std::string>{"Station Capt-Ann-30-70-70"}, LinesOf("KV1", "UMMUTRANSFER"));
    EXPECT_EQ(std::vector<std::string>{"Depot Doc-Bob-30-70-70"}, LinesOf("Yard", "UMMUTRANSFER"));
    EXPECT_TRUE(LinesOf("Station", "UMMUTRANSFER").empty());
    const std::string saved = sim_->SaveScenarioText();
    const std::string fileBytes = ReadFile("config/UMmutmpT.cfg");
    ASSERT_EQ(static_cast<size_t>(crew::kHandoverRecordSize), fileBytes.size());

    struct Reload {
        const char* name;
        bool freshModule;  // a new run of the host, else the same one
        bool sameRoot;     // the hand-over file as the save left it, else none
    };
    const Reload reloads[] = {{"new run, same root", true, true},
                              {"new run, fresh root", true, false},
                              {"same run, same root", false, true},
                              {"same run, fresh root", false, false}};
    for (const Reload& reload : reloads) {
        if (reload.sameRoot) {
            WriteFile("config/UMmutmpT.cfg", fileBytes);
        } else {
            std::filesystem::remove("config/UMmutmpT.cfg");
        }
        LoadAgain(saved, reload.freshModule);
        Steps(32);  // the receivers' doors are open again
        EXPECT_EQ("KV1:;Station: Capt-Ann-30-70-70;Yard:;Depot: Doc-Bob-30-70-70;", Everyone()) << reload.name;
        EXPECT_FALSE(sim_->Exists("UMmuTStation")) << reload.name;
        EXPECT_FALSE(sim_->Exists("UMmuTDepot")) << reload.name;
        EXPECT_FALSE(FileExists("config/UMmutmpT.cfg")) << reload.name;
        EXPECT_TRUE(LinesOf("KV1", "UMMUTRANSFER").empty()) << reload.name;
        EXPECT_DOUBLE_EQ(kCraftEmptyMass + 70, EmptyMass("Station")) << reload.name;
    }
}

// Ann's record lost (a file edited by hand): her transfer vessel carries the
// same numbers as Bob in the file, but Bob's record belongs to the transfer
// to Depot. Station takes her in unnamed, with her age, pulse and weight,
// and its airlock is free for the next transfer.
TEST_F(PendingTransferTest, ATransferVesselWithoutItsRecordBringsHerAboardAndBlocksNothing) {
    std::string saved = sim_->SaveScenarioText();
    const std::string annsRecord = "UMMUTRANSFER Station Capt-Ann-30-70-70\n";
    const size_t at = saved.find(annsRecord);
    ASSERT_NE(std::string::npos, at) << saved;
    saved.erase(saved.rfind('\n', at) + 1, saved.find('\n', at) - saved.rfind('\n', at));
    ASSERT_EQ(std::string::npos, saved.find("Capt-Ann")) << saved;
    LoadAgain(saved, true);
    Steps(32);
    EXPECT_EQ("KV1:;Station: -Unnamed-30-70-70;Yard:;Depot: Doc-Bob-30-70-70;", Everyone());
    EXPECT_FALSE(sim_->Exists("UMmuTStation"));

    AddMembers(Craft("Station").crew, {"Sid"});
    AddMembers(Crew(), {"Cy"});
    EXPECT_EQ(2, Craft("Station").crew.EvaMember("Sid"));  // to KV1
    EXPECT_EQ(2, Crew().EvaMember("Cy"));                   // to Station, its airlock free
    Steps(160);
    EXPECT_EQ("KV1: Capt-Sid-30-70-70;Station: -Unnamed-30-70-70 Capt-Cy-30-70-70;Yard:;Depot: Doc-Bob-30-70-70;",
              Everyone());
}

// A sender that is gone leaves its records to the craft that saves next.
TEST_F(PendingTransferTest, TheRecordsOfAGoneSenderAreSavedByAnotherCraft) {
    sim::Error err;
    ASSERT_TRUE(sim_->Delete("KV1", err)) << err.message;
    const std::string saved = sim_->SaveScenarioText();
    size_t count = 0;
    for (size_t at = saved.find("Capt-Ann-30-70-70"); at != std::string::npos;
         at = saved.find("Capt-Ann-30-70-70", at + 1)) {
        ++count;
    }
    EXPECT_EQ(1u, count) << saved;
    LoadAgain(saved, true);
    Steps(32);
    EXPECT_EQ(std::vector<std::string>{"Capt-Ann-30-70-70"}, LinesOf("Station", "UMMUCREW"));
    EXPECT_FALSE(sim_->Exists("UMmuTStation"));
}

}  // namespace

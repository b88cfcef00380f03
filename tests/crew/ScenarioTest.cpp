// Crew lines in the vessel's scenario block.
#include <strings.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CrewFixture.h"
#include "CrewTesting.h"

namespace {

class CrewScenarioTest : public CrewWorld {
protected:
    void SetUp() override {
        CrewWorld::SetUp();
        Spawn("KV1");
    }
    CrewManager& Crew() { return Craft("KV1").crew; }
    std::vector<std::string> CrewLines() {
        std::vector<std::pair<std::string, std::string>> lines;
        EXPECT_TRUE(sim_->SavedLines("KV1", lines));
        std::vector<std::string> values;
        for (const auto& line : lines) {
            if (line.first == "UMMUCREW") values.push_back(line.second);
        }
        return values;
    }
};

TEST_F(CrewScenarioTest, TheReaderTakesWellFormedMembersOnly) {
    const struct {
        const char* line;
        bool taken;
        const char* code;
        const char* name;
        int age, pulse, weight;
    } cases[] = {
        {"UMMUCREW Capt-Ann-30-70-70", true, "Capt", "Ann", 30, 70, 70},
        {"ummucrew Doc-Jean_Luc-35-70-75", true, "Doc", "Jean Luc", 35, 70, 75},
        {"UMMUCREW -Bob-1-1-5", true, "", "Bob", 1, 1, 5},
        {"UMMUCREW Codes-Ann-30-70-70", true, "Code", "Ann", 30, 70, 70},
        {"UMMUCREW Cap_-O'Neil-140-180-300", true, "Cap_", "O Neil", 140, 180, 300},
        {"UMMUCREW   Sci-Ann-30-70-70 trailing", true, "Sci", "Ann", 30, 70, 70},
        {"UMMUCREW Capt-abcdefghijklmnopqrstuvwxyzAB-30-70-70", true, "Capt", "abcdefghijklmnopqrstuvwxy", 30, 70,
         70},
        {"UMMUCREW Capt-Ann-0030-70-70", true, "Capt", "Ann", 30, 70, 70},
        {"UMMUCREW CaptAnn", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt--30-70-70", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt--", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-0-70-70", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-141-70-70", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-0-70", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-181-70", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-70-4", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-70-301", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-70", false, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-x-70-70", false, "", "", 0, 0, 0},
        {"UMMUCREW", false, "", "", 0, 0, 0},
        {"UMMUCRE Capt-Ann-30-70-70", false, "", "", 0, 0, 0},
        {"GEAR 1 1.0000", false, "", "", 0, 0, 0},
    };
    ASSERT_EQ(0, Crew().ReadCrewScenarioLine("STATUS Landed"));  // the first line empties the roster
    for (const auto& c : cases) {
        Crew().crewCount = 0;
        Crew().crewMass = 0;
        oapiSetEmptyMass(Crew().vesselHandle, kCraftEmptyMass);
        snprintf(Crew().roster[0].name, sizeof Crew().roster[0].name, "old");
        ASSERT_EQ(c.taken ? 1 : 0, Crew().ReadCrewScenarioLine(c.line)) << c.line;
        if (!c.taken) {
            EXPECT_EQ(0, Crew().crewCount) << c.line;
            EXPECT_DOUBLE_EQ(kCraftEmptyMass, EmptyMass("KV1")) << c.line;
            // A crew line that fails leaves its slot cleared; other lines do not touch it.
            const bool crewLine = strncasecmp(c.line, "UMMUCREW", 8) == 0;
            EXPECT_STREQ(crewLine ? "" : "old", Crew().roster[0].name) << c.line;
            continue;
        }
        EXPECT_EQ(1, Crew().crewCount) << c.line;
        EXPECT_STREQ(c.code, Crew().GetFunctionBySlot(0)) << c.line;
        EXPECT_STREQ(c.name, Crew().GetNameBySlot(0)) << c.line;
        EXPECT_EQ(c.age, Crew().roster[0].age) << c.line;
        EXPECT_EQ(c.pulse, Crew().roster[0].pulse) << c.line;
        EXPECT_EQ(c.weight, Crew().roster[0].weight) << c.line;
        EXPECT_DOUBLE_EQ(kCraftEmptyMass + c.weight, EmptyMass("KV1")) << c.line;
    }
    EXPECT_EQ(0, Crew().ReadCrewScenarioLine(nullptr));
}

TEST_F(CrewScenarioTest, TheFirstLineEmptiesTheRosterAndItsWeight) {
    AddMembers(Crew(), {"A", "B"}, 90);
    ASSERT_DOUBLE_EQ(kCraftEmptyMass + 180, EmptyMass("KV1"));
    EXPECT_EQ(0, Crew().ReadCrewScenarioLine("STATUS Landed"));
    EXPECT_EQ(0, Crew().crewCount);
    EXPECT_DOUBLE_EQ(kCraftEmptyMass, EmptyMass("KV1"));
    EXPECT_EQ(5, PublishedSeats("KV1"));
    EXPECT_EQ(0, Crew().loadMarker);

    AddMembers(Crew(), {"C"});  // later lines only add
    EXPECT_EQ(1, Crew().ReadCrewScenarioLine("UMMUCREW Capt-Ann-30-70-70"));
    EXPECT_EQ(2, Crew().crewCount);
    EXPECT_EQ(1, Crew().loadMarker);
}

TEST_F(CrewScenarioTest, SeatsFillAndTheLineAfterTheLastSeatIsPassedOn) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(1, Crew().ReadCrewScenarioLine("UMMUCREW Capt-Ann-30-70-70"));
    EXPECT_EQ(2, PublishedSeats("KV1"));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(1, Crew().ReadCrewScenarioLine("UMMUCREW Capt-Ann-30-70-70"));
    EXPECT_EQ(0, Crew().ReadCrewScenarioLine("UMMUCREW Capt-Ann-30-70-70"));
    EXPECT_EQ(5, Crew().crewCount);
    EXPECT_EQ(0, PublishedSeats("KV1"));
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 350, EmptyMass("KV1"));
}

TEST_F(CrewScenarioTest, WrittenLinesReadBack) {
    ASSERT_EQ(0, Crew().WriteCrewScenario(reinterpret_cast<FILEHANDLE>(1)));  // nobody aboard: nothing
    EXPECT_TRUE(CrewLines().empty());
    ASSERT_EQ(1, Crew().AddCrewMember("Jean Luc", 35, 70, 75, "Capt"));
    ASSERT_EQ(1, Crew().AddCrewMember("Bob", 40, 0, 80, nullptr));  // killed in a crash
    ASSERT_EQ(1, Crew().AddCrewMember("", 40, 70, 80, "Doc"));
    ASSERT_EQ(1, Crew().AddCrewMember("Zoe", 20, 60, 55, "C_d"));
    const std::vector<std::string> expected = {"Capt-Jean_Luc-35-70-75", "-Bob-40-0-80", "Doc--40-70-80",
                                               "C_d-Zoe-20-60-55"};
    EXPECT_EQ(expected, CrewLines());
    EXPECT_EQ(0, Crew().WriteCrewScenario(nullptr));

    const std::string scenario = sim_->SaveScenarioText();
    sim_.reset();
    crew::ResetCrewModuleForTesting();
    sim_ = std::make_unique<sim::Simulation>(sim::Options());
    sim_->RegisterClass("CrewCraft", [](OBJHANDLE h, int m) -> VESSEL* { return new CrewCraft(h, m); },
                        [](VESSEL* v) { delete v; });
    sim::Error err;
    ASSERT_TRUE(sim_->LoadScenarioText(scenario, "saved", err)) << err.message;
    // The dead member and the nameless one do not come back.
    const std::vector<std::string> reread = {"Capt-Jean_Luc-35-70-75", "C_d-Zoe-20-60-55"};
    EXPECT_EQ(reread, CrewLines());
    EXPECT_STREQ("Jean Luc", Crew().GetNameBySlot(0));
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 130, EmptyMass("KV1"));
    EXPECT_EQ(3, PublishedSeats("KV1"));
}

}  // namespace

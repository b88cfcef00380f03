// Crew lines in the vessel's scenario block.
#include <strings.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CrewFixture.h"
#include "CrewModule.h"
#include "CrewModuleReset.h"

namespace {

class CrewScenarioTest : public CrewWorld {
protected:
    void SetUp() override {
        CrewWorld::SetUp();
        Spawn("KV1");
    }
    CrewManager& Crew() { return Craft("KV1").crew; }
    std::vector<std::string> CrewLines(const char* keyword = "UMMUCREW") {
        std::vector<std::pair<std::string, std::string>> lines;
        EXPECT_TRUE(sim_->SavedLines("KV1", lines));
        std::vector<std::string> values;
        for (const auto& line : lines) {
            if (line.first == keyword) values.push_back(line.second);
        }
        return values;
    }
};

// Well-formed members are taken aboard; every other crew line is kept as it
// was and written back, so that nobody vanishes at the next save. A member
// killed in a crash landing (pulse 0) is the one that is not restored.
TEST_F(CrewScenarioTest, TheReaderTakesWellFormedMembersAndKeepsTheRest) {
    enum Outcome { kTaken, kKept, kDropped, kPassedOn };
    const struct {
        const char* line;
        Outcome outcome;
        const char* code;  // kTaken: the member; kKept: code is the text written back
        const char* name;
        int age, pulse, weight;
    } cases[] = {
        {"UMMUCREW Capt-Ann-30-70-70", kTaken, "Capt", "Ann", 30, 70, 70},
        {"ummucrew Doc-Jean_Luc-35-70-75", kTaken, "Doc", "Jean Luc", 35, 70, 75},
        {"UMMUCREW -Bob-1-1-5", kTaken, "", "Bob", 1, 1, 5},
        {"UMMUCREW Codes-Ann-30-70-70", kTaken, "Code", "Ann", 30, 70, 70},
        {"UMMUCREW Cap_-O'Neil-140-180-300", kTaken, "Cap_", "O Neil", 140, 180, 300},
        {"UMMUCREW   Sci-Ann-30-70-70 trailing", kTaken, "Sci", "Ann", 30, 70, 70},
        {"UMMUCREW Capt-abcdefghijklmnopqrstuvwxyzAB-30-70-70", kTaken, "Capt", "abcdefghijklmnopqrstuvwxy", 30,
         70, 70},
        {"UMMUCREW Capt-Ann-0030-70-70", kTaken, "Capt", "Ann", 30, 70, 70},
        {"UMMUCREW CaptAnn", kKept, "CaptAnn", "", 0, 0, 0},
        {"UMMUCREW Capt--30-70-70", kKept, "Capt--30-70-70", "", 0, 0, 0},
        {"UMMUCREW Capt--", kKept, "Capt--", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-0-70-70", kKept, "Capt-Ann-0-70-70", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-141-70-70", kKept, "Capt-Ann-141-70-70", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-181-70", kKept, "Capt-Ann-30-181-70", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-70-4", kKept, "Capt-Ann-30-70-4", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-70-301", kKept, "Capt-Ann-30-70-301", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-70", kKept, "Capt-Ann-30-70", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-x-70-70", kKept, "Capt-Ann-x-70-70", "", 0, 0, 0},
        {"UMMUCREW  Two words here  ", kKept, "Two words here", "", 0, 0, 0},
        {"UMMUCREW", kKept, "", "", 0, 0, 0},
        {"UMMUCREW Capt-Ann-30-0-70", kDropped, "", "", 0, 0, 0},
        {"UMMUCREW -Ann-30-0-70", kDropped, "", "", 0, 0, 0},
        {"UMMUCRE Capt-Ann-30-70-70", kPassedOn, "", "", 0, 0, 0},
        {"GEAR 1 1.0000", kPassedOn, "", "", 0, 0, 0},
    };
    ASSERT_EQ(0, Crew().ReadCrewScenarioLine("STATUS Landed"));  // the first line empties the roster
    for (const auto& c : cases) {
        Crew().crewCount = 0;
        Crew().crewMass = 0;
        Crew().keptLines.used = 0;
        Crew().keptMass = 0;
        oapiSetEmptyMass(Crew().vesselHandle, kCraftEmptyMass);
        ASSERT_EQ(c.outcome == kPassedOn ? 0 : 1, Crew().ReadCrewScenarioLine(c.line)) << c.line;
        if (c.outcome != kTaken) {
            EXPECT_EQ(0, Crew().crewCount) << c.line;
            EXPECT_DOUBLE_EQ(kCraftEmptyMass, EmptyMass("KV1")) << c.line;
            const std::vector<std::string> kept = c.outcome == kKept ? std::vector<std::string>{c.code}
                                                                     : std::vector<std::string>{};
            EXPECT_EQ(kept, CrewLines()) << c.line;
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

// Lines beyond the seats are kept aboard by weight and written back after
// the crew, in the order read.
TEST_F(CrewScenarioTest, LinesBeyondTheSeatsAreKeptAndWrittenBack) {
    std::vector<std::string> texts;
    for (int i = 0; i < 9; ++i) {
        texts.push_back("Capt-M" + std::to_string(i) + "-30-70-" + std::to_string(60 + i));
        ASSERT_EQ(1, Crew().ReadCrewScenarioLine(("UMMUCREW " + texts.back()).c_str()));
        if (i == 2) {
            EXPECT_EQ(2, PublishedSeats("KV1"));
        }
    }
    EXPECT_EQ(5, Crew().crewCount);
    EXPECT_EQ(0, PublishedSeats("KV1"));
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 9 * 60 + 36, EmptyMass("KV1"));
    EXPECT_EQ(texts, CrewLines());
}

// A crash landing kills the members the craft keeps as lines for want of a
// seat along with those aboard: all are written dead, and a load drops them
// all. A line that does not read stays as it was.
TEST_F(CrewScenarioTest, ACrashKillsTheMembersKeptForWantOfASeat) {
    ASSERT_EQ(1, Crew().SetMaxCrew(1));
    for (const char* line : {"UMMUCREW Capt-Ann-30-70-70", "UMMUCREW -Bob_Lee-120-140-80", "UMMUCREW Doc-Cy-x"}) {
        ASSERT_EQ(1, Crew().ReadCrewScenarioLine(line)) << line;
    }
    EXPECT_EQ(2, Crew().KillCrewInCrash());
    EXPECT_EQ((std::vector<std::string>{"Capt-Ann-30-0-70", "-Bob_Lee-120-0-80", "Doc-Cy-x"}), CrewLines());
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 150, EmptyMass("KV1"));

    LoadAgain(sim_->SaveScenarioText(), true);
    EXPECT_EQ(0, Crew().GetCrewCount());
    EXPECT_EQ(std::vector<std::string>{"Doc-Cy-x"}, CrewLines());
}

// A crew layer that is not ready (here: the crew add-on's module file is
// missing) takes nobody, but keeps every crew line and carries its weight.
TEST_F(CrewScenarioTest, ALayerThatIsNotReadyKeepsEveryCrewLine) {
    std::filesystem::remove("modules/UMmu.dll");
    Spawn("KV2");
    CrewManager& idle = Craft("KV2").crew;
    ASSERT_EQ(-999, Craft("KV2").initResult);
    EXPECT_EQ(0, idle.ReadCrewScenarioLine("STATUS Landed"));
    EXPECT_EQ(1, idle.ReadCrewScenarioLine("UMMUCREW Capt-Ann-30-70-70"));
    EXPECT_EQ(1, idle.ReadCrewScenarioLine("UMMUCREW Doc-Bo_Li-41-66-82"));
    EXPECT_EQ(1, idle.ReadCrewScenarioLine("UMMUCREW broken"));
    EXPECT_EQ(0, idle.GetCrewCount());
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 152, EmptyMass("KV2"));
    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(sim_->SavedLines("KV2", lines));
    std::vector<std::string> crewLines;
    for (const auto& line : lines)
        if (line.first == "UMMUCREW") crewLines.push_back(line.second);
    const std::vector<std::string> expected = {"Capt-Ann-30-70-70", "Doc-Bo_Li-41-66-82", "broken"};
    EXPECT_EQ(expected, crewLines);
}

TEST_F(CrewScenarioTest, WrittenLinesReadBack) {
    ASSERT_EQ(0, Crew().WriteCrewScenario(reinterpret_cast<FILEHANDLE>(1)));  // nobody aboard: nothing
    EXPECT_TRUE(CrewLines().empty());
    ASSERT_EQ(1, Crew().AddCrewMember("Jean Luc", 35, 70, 75, "Capt"));
    ASSERT_EQ(1, Crew().AddCrewMember("Bob", 40, 70, 80, nullptr));
    ASSERT_EQ(1, Crew().SetPulseBySlot(1, 0));  // killed in a crash
    ASSERT_EQ(1, Crew().AddCrewMember("Zoe", 20, 60, 55, "C_d"));
    ASSERT_EQ(1, Crew().AddCrewMember("Sam", 50, 60, 90, "Sci-Fi"));
    const std::vector<std::string> expected = {"Capt-Jean_Luc-35-70-75", "-Bob-40-0-80", "C_d-Zoe-20-60-55",
                                               "SciF-Sam-50-60-90"};
    EXPECT_EQ(expected, CrewLines());
    EXPECT_EQ(0, Crew().WriteCrewScenario(nullptr));

    const std::string scenario = sim_->SaveScenarioText();
    sim_.reset();
    ResetCrewModule();
    sim_ = std::make_unique<sim::Simulation>(sim::Options());
    sim_->RegisterClass("CrewCraft", [](OBJHANDLE h, int m) -> VESSEL* { return new CrewCraft(h, m); },
                        [](VESSEL* v) { delete v; });
    sim::Error err;
    ASSERT_TRUE(sim_->LoadScenarioText(scenario, "saved", err)) << err.message;
    // The dead member does not come back; everyone else does, as written.
    const std::vector<std::string> reread = {"Capt-Jean_Luc-35-70-75", "C_d-Zoe-20-60-55", "SciF-Sam-50-60-90"};
    EXPECT_EQ(reread, CrewLines());
    EXPECT_STREQ("Jean Luc", Crew().GetNameBySlot(0));
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 220, EmptyMass("KV1"));
    EXPECT_EQ(2, PublishedSeats("KV1"));
}

// However many crew lines a craft cannot take, every one is written back,
// in the order read, and every kept member's weight stays in the empty mass.
TEST_F(CrewScenarioTest, ThousandsOfKeptLinesAreAllWrittenBack) {
    const int kLines = 5000;
    ASSERT_EQ(0, Crew().ReadCrewScenarioLine("STATUS Landed"));
    std::vector<std::string> texts;
    double weights = 0;
    for (int i = 0; i < kLines; ++i) {
        const int weight = 50 + i % 100;
        texts.push_back("Sci-Member" + std::to_string(i) + "-30-70-" + std::to_string(weight));
        weights += weight;
        ASSERT_EQ(1, Crew().ReadCrewScenarioLine(("UMMUCREW " + texts.back()).c_str())) << i;
    }
    EXPECT_EQ(5, Crew().GetCrewCount());
    EXPECT_EQ(texts, CrewLines());
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + weights, EmptyMass("KV1"));
}

// A transfer's record reads back whole, a dead member's pulse of 0 included,
// and is held for its transfer vessel; a line that does not read is kept.
// Every line is written back as read, in its place, the held ones until
// their receiver takes the member in.
TEST_F(CrewScenarioTest, TransferRecordsAreHeldOrKept) {
    const struct {
        const char* line;
        const char* vessel;  // held for this transfer vessel; null: kept
        crew::CarriedMember carried;
        const char* recordName;
        const char* receiverName;
    } cases[] = {
        {"UMMUTRANSFER Station Capt-Ann-30-70-70", "UMmuTStation", {30, 70, 70}, "UMmu_Capt-Ann", ""},
        {"ummutransfer  Big_Base  -Jean_Luc-45-0-82 ", "UMmuTBig_Base", {45, 0, 82}, "UMmu_Jean Luc", ""},
        {"UMMUTRANSFER Old Sci-Ann-140-180-70", "UMmuTOld", {140, 180, 70}, "UMmu_Sci-Ann", ""},
        {"UMMUTRANSFER R_0 Capt-Ann-30-70-70  R 0 ", "UMmuTR_0", {30, 70, 70}, "UMmu_Capt-Ann", "R 0"},
        {"UMMUTRANSFER R_1 Capt-Ann-30-70-70 R_1", "UMmuTR_1", {30, 70, 70}, "UMmu_Capt-Ann", "R_1"},
        {"UMMUTRANSFER R_2 Capt-Ann-30-70-70 Q 2", nullptr, {}, "", ""},
        {"UMMUTRANSFER Station Capt-Ann-141-70-70", nullptr, {}, "", ""},
        {"UMMUTRANSFER Station Capt-Ann-30-181-70", nullptr, {}, "", ""},
        {"UMMUTRANSFER Station Capt--30-70-70", nullptr, {}, "", ""},
        {"UMMUTRANSFER Station", nullptr, {}, "", ""},
        {"UMMUTRANSFER Station Capt-Ann-30-70-70 more", nullptr, {}, "", ""},
        {"UMMUTRANSFER abcdefghijklmnopqrstuvwxyz12345678 Capt-Ann-30-70-70", nullptr, {}, "", ""},
    };
    ASSERT_EQ(0, Crew().ReadCrewScenarioLine("STATUS Landed"));
    std::vector<std::string> written;
    for (const auto& c : cases) {
        ASSERT_EQ(1, Crew().ReadCrewScenarioLine(c.line)) << c.line;
        std::string value = c.line + std::strlen("UMMUTRANSFER");
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        written.push_back(value);
        if (c.vessel == nullptr) continue;
        const crew::PendingTransfer* held = crew::FindPendingTransfer(c.vessel, c.carried);
        ASSERT_NE(nullptr, held) << c.line;
        EXPECT_STREQ(c.recordName, held->record.name) << c.line;
        EXPECT_STREQ(c.receiverName, held->receiverName) << c.line;
    }
    EXPECT_EQ(written, CrewLines("UMMUTRANSFER"));
    // Taken in by its receiver, a held record's line is not written again.
    crew::FindPendingTransfer("UMmuTStation", {30, 70, 70})->vesselName[0] = '\0';
    written.erase(written.begin());
    EXPECT_EQ(written, CrewLines("UMMUTRANSFER"));
    EXPECT_EQ(0, Crew().ReadCrewScenarioLine("UMMUTRANSFERS Station Capt-Ann-30-70-70"));
}

// However the transfer lines of a block stand (more than the module holds,
// one transfer vessel named twice, vessels that do not exist, a line that
// does not read), all are written back in their order, and a saved file
// loads and saves the same.
TEST_F(CrewScenarioTest, TransferLinesSaveTheSameAfterALoad) {
    std::string ships = "KV1:CrewCraft\n  STATUS Flying\n  RPOS 0 1000 0\n";
    std::vector<std::string> values;
    for (int i = 0; i < 120; ++i) values.push_back("R" + std::to_string(i % 110) + " Capt-Ann-30-70-70");
    values.push_back("R1 broken");
    for (const std::string& value : values) ships += "  UMMUTRANSFER " + value + "\n";
    LoadAgain("GRAVITY 0\nBEGIN_SHIPS\n" + ships + "END\nEND_SHIPS\n", true);
    EXPECT_EQ(values, CrewLines("UMMUTRANSFER"));
    const std::string saved = sim_->SaveScenarioText();
    LoadAgain(saved, true);
    EXPECT_EQ(saved, sim_->SaveScenarioText());
}

}  // namespace

// The stand-in crew vessel class "UMmu": the member's data from the handover
// record, the delayed "U-Mm" point, transfer vessels, save and reload; and
// the default root folder with the crew add-on installed.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "SimTestSupport.h"

namespace {

// Each test writes a handover file, creates vessels of class "UMmu" and reads the outcome through
// the simulation's info, attachment points and saved lines. The file must be in place before the
// vessel is created, because the member's mass is checked straight afterwards, with no step in
// between. Save tests put a new simulation in sim_, load the saved text into it and compare.
// PutInt and Record build the file's bytes, and the fixture's helpers create vessels, list their
// points and advance time.
void PutInt(std::string& rec, size_t offset, int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i) rec[offset + i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

// A handover record of `size` bytes (104 is a whole one).
std::string Record(const char* name, const char* mesh, int age, int pulse, int weight, int ejected,
                   size_t size = 104) {
    // The zero fill ends both texts, since strlen leaves out the terminator. A name or mesh must
    // stay under 40 bytes, or it runs into the next field.
    std::string rec(104, '\0');
    std::memcpy(&rec[0], name, std::strlen(name));
    std::memcpy(&rec[40], mesh, std::strlen(mesh));
    PutInt(rec, 80, age);
    PutInt(rec, 84, pulse);
    PutInt(rec, 88, 100);
    PutInt(rec, 92, weight);
    PutInt(rec, 96, 0);
    PutInt(rec, 100, ejected);
    // The whole record is built first and then cut, so size 103 loses just the last byte of the
    // ejected field.
    return rec.substr(0, size);
}

class CrewStandInTest : public SimTest {
protected:
    OBJHANDLE Create(const char* name, double y = 10) {
        VESSELSTATUS st = {};
        st.rpos = _V(0, y, 0);
        return oapiCreateVessel(name, "UMmu", st);
    }
    // The vessel's parent attachment points as "id(x,y,z)".
    std::vector<std::string> ParentPoints(const std::string& name) {
        // For the "U-Mm" point the position carries data, not a place: "U-Mm(35,65,72)" is age 35,
        // pulse 65, weight 72.
        std::vector<std::string> out;
        for (const sim::AttachmentInfo& a : Info(name).attachments) {
            if (!a.toParent) continue;
            std::ostringstream s;
            s << a.id << "(" << a.pos.x << "," << a.pos.y << "," << a.pos.z << ")";
            out.push_back(s.str());
        }
        return out;
    }
    void RunFor(double seconds) {
        // The 1e-9 s slack keeps rounding in the summed step times from causing one step too many,
        // which would upset the checks just before and at 3 s.
        double end = S().SimTime() + seconds;
        while (S().SimTime() < end - 1e-9) S().Step();
    }
};

TEST_F(CrewStandInTest, TakesTheMemberFromTheRecordAndShowsUMmThreeSecondsLater) {
    TempFolder::MakeFile("config/UMmutmp.cfg", Record("UMmu_Capt-Ann Lee", "ummu/ummuSCI", 35, 65, 72, 1));
    // With this gravity the 9 m drop from y = 10 to y = 1 takes about 1.35 s, so the vessel is
    // down well before the checks at 3 s.
    S().SetGravity(9.81);
    ASSERT_NE(Create("UMmu_Capt-Ann_Lee"), nullptr);
    EXPECT_EQ(Info("UMmu_Capt-Ann_Lee").className, "UMmu");
    EXPECT_EQ(Info("UMmu_Capt-Ann_Lee").emptyMass, 72);
    EXPECT_EQ(ParentPoints("UMmu_Capt-Ann_Lee"), std::vector<std::string>{"UMmuCarry(0,0,0)"});

    RunFor(2.9);
    EXPECT_EQ(ParentPoints("UMmu_Capt-Ann_Lee").size(), 1u);
    RunFor(0.1);
    EXPECT_EQ(ParentPoints("UMmu_Capt-Ann_Lee"), (std::vector<std::string>{"UMmuCarry(0,0,0)", "U-Mm(35,65,72)"}));
    // It fell and stands on its feet, 1 m below its origin.
    EXPECT_TRUE(Info("UMmu_Capt-Ann_Lee").groundContact);
    EXPECT_EQ(Info("UMmu_Capt-Ann_Lee").pos.y, 1);
}

TEST_F(CrewStandInTest, WithoutAWholeRecordTheMemberHasDefaultData) {
    // Size 0 writes no file and has to come first, while none exists. The short record's 50, 50
    // and 90 differ from the defaults 30, 70 and 70, so a partly read record would show.
    for (size_t size : {size_t(0), size_t(103)}) {
        std::string name = "UMmu_Short" + std::to_string(size);
        if (size) TempFolder::MakeFile("config/UMmutmp.cfg", Record("UMmu_X", "m", 50, 50, 90, 0, size));
        ASSERT_NE(Create(name.c_str()), nullptr);
        EXPECT_EQ(Info(name).emptyMass, 70);
    }
    RunFor(3);
    EXPECT_EQ(ParentPoints("UMmu_Short0").back(), "U-Mm(30,70,70)");
    EXPECT_EQ(ParentPoints("UMmu_Short103").back(), "U-Mm(30,70,70)");
}

TEST_F(CrewStandInTest, TransferVesselHasOnlyItsOwnPoint) {
    TempFolder::MakeFile("config/UMmutmp.cfg", Record("UMmu_Bob", "m", 40, 60, 80, 0));
    OBJHANDLE h = Create("UMmuTStation");
    ASSERT_NE(h, nullptr);
    // Five seconds is well past the 3 s delay, so a missing "U-Mm" point is absent and not merely
    // late.
    RunFor(5);
    EXPECT_EQ(ParentPoints("UMmuTStation"), std::vector<std::string>{"UMmuCarry(0,0,0)"});
    EXPECT_EQ(Info("UMmuTStation").emptyMass, 70);  // the record is not its member's
}

// A record whose texts hold line breaks (another add-on's, or a damaged
// file) must not split the stand-in's saved lines.
TEST_F(CrewStandInTest, RecordTextsWithLineBreaksSaveAsOneLine) {
    TempFolder::MakeFile("config/UMmutmp.cfg", Record("UMmu_Capt-An\nX", "ummu/SCI\r\nY", 30, 70, 70, 0));
    ASSERT_NE(Create("UMmu_Ann"), nullptr);
    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(S().SavedLines("UMmu_Ann", lines));
    EXPECT_EQ(lines[lines.size() - 3].second, "UMmu_Capt-An");
    EXPECT_EQ(lines[lines.size() - 2].second, "ummu/SCI");
    const std::string text = S().SaveScenarioText();
    sim_ = std::make_unique<sim::Simulation>(sim::Options());
    sim::Error err;
    ASSERT_TRUE(S().LoadScenarioText(text, "crew.scn", err)) << err.message;
    EXPECT_EQ(S().SaveScenarioText(), text);
}

// An empty name or mesh is the member's as much as any other: it comes back
// empty, not as the defaults that a file without the lines gives.
TEST_F(CrewStandInTest, EmptyTextsComeBackEmpty) {
    // The leading line break cuts this name down to nothing, while the mesh is empty from the
    // start.
    TempFolder::MakeFile("config/UMmutmp.cfg", Record("\nX", "", 30, 70, 70, 0));
    ASSERT_NE(Create("UMmu_Ann"), nullptr);
    const std::string text = S().SaveScenarioText();
    EXPECT_NE(text.find("  UMMU_NAME \n  UMMU_MESH \n"), std::string::npos) << text;
    sim_ = std::make_unique<sim::Simulation>(sim::Options());
    sim::Error err;
    ASSERT_TRUE(S().LoadScenarioText(text, "crew.scn", err)) << err.message;
    EXPECT_EQ(S().SaveScenarioText(), text);
}

TEST_F(CrewStandInTest, MemberSurvivesSaveAndReload) {
    TempFolder::MakeFile("config/UMmutmp.cfg", Record("UMmu_Capt-Ann Lee", "ummu/ummuSCI", 35, 65, 72, 1));
    ASSERT_NE(Create("UMmu_Ann"), nullptr);
    OBJHANDLE t = Create("UMmuTKV2");
    // This point is made by hand with values unlike the record's, so after the reload it can only
    // have come from the saved text.
    oapiGetVesselInterface(t)->CreateAttachment(true, _V(41, 60, 80), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
    RunFor(3);
    ASSERT_NE(Create("UMmu_Young"), nullptr);  // its point is still due in 3 s
    // UMmu_Young is now 1 s old, so the save catches its point with 2 s still to go.
    RunFor(1);

    std::vector<std::pair<std::string, std::string>> lines;
    ASSERT_TRUE(S().SavedLines("UMmu_Ann", lines));
    // The numbers are age, pulse, weight, the fixed 100 and ejected; the zero stored at byte 96 is
    // not among them.
    EXPECT_EQ(lines[lines.size() - 4], std::make_pair(std::string("UMMU_MEMBER"), std::string("35 65 72 100 1")));
    EXPECT_EQ(lines[lines.size() - 3], std::make_pair(std::string("UMMU_NAME"), std::string("UMmu_Capt-Ann Lee")));
    EXPECT_EQ(lines[lines.size() - 2], std::make_pair(std::string("UMMU_MESH"), std::string("ummu/ummuSCI")));
    EXPECT_EQ(lines[lines.size() - 1], std::make_pair(std::string("UMMU_POINT"), std::string("0")));

    std::string text = S().SaveScenarioText();
    // With the record gone, the reloaded members' data must come from the scenario text.
    std::remove("config/UMmutmp.cfg");
    sim_.reset();
    sim_ = std::make_unique<sim::Simulation>(sim::Options());
    sim::Error err;
    ASSERT_TRUE(S().LoadScenarioText(text, "crew.scn", err)) << err.message;
    EXPECT_EQ(ParentPoints("UMmu_Ann").back(), "U-Mm(35,65,72)");
    EXPECT_EQ(Info("UMmu_Ann").emptyMass, 72);
    EXPECT_EQ(ParentPoints("UMmuTKV2"), (std::vector<std::string>{"UMmuCarry(0,0,0)", "U-Mm(41,60,80)"}));
    EXPECT_EQ(ParentPoints("UMmu_Young").size(), 1u);
    // Only the remaining 2 s are run: a delay restarted at 3 s by the reload would leave the point
    // missing here.
    RunFor(2);
    EXPECT_EQ(ParentPoints("UMmu_Young").back(), "U-Mm(35,65,72)");
}

// Needs no running simulation, so it uses a bare temporary folder instead of the fixture. The last
// check needs the directory to exist, as is_empty throws on a missing path.
TEST(DefaultRootTest, LaysOutTheCrewAddOn) {
    TempFolder folder;
    sim::Error err;
    ASSERT_TRUE(sim::PrepareDefaultRoot("root", err)) << err.message;
    EXPECT_TRUE(std::ifstream("root/modules/UMmu.dll").good());
    std::ifstream ver("root/meshes/UMmu/ver.dtf");
    std::string first;
    std::getline(ver, first);
    EXPECT_EQ(first, "2.0");
    EXPECT_TRUE(std::filesystem::is_directory("root/config/UMMUIdConfig"));
    EXPECT_TRUE(std::filesystem::is_empty("root/config/UMMUIdConfig"));
}

}  // namespace

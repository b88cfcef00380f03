// Roster bookkeeping: the empty mass always carries the crew, the free seats
// are republished on every change, a removal moves the last member into the
// freed slot.
#include <cstring>
#include <string>

#include "CrewFixture.h"

namespace {

// Drives a craft's crew manager through adding, removing and looking up members, and compares the
// results with what the simulator sees: the vessel's empty mass and the seats published on its
// airlock point. Each test starts from a freshly spawned craft with an empty roster. Changes go
// through the manager's calls, except where a test writes a member's age directly to tell two
// slots apart. The last tests need no crew aboard: they cover a manager that was never set up and
// the name filter.
class RosterTest : public CrewWorld {
protected:
    void SetUp() override {
        CrewWorld::SetUp();
        Spawn("KV1");
    }
    CrewManager& Crew() { return Craft("KV1").crew; }
    // Adds the weights up from the roster again, so a running total that drifted from its members
    // is caught. The 5 is the craft's seat count, so this holds only while a test leaves the seat
    // limit alone.
    void ExpectBookkeeping() {
        double weights = 0;
        for (int i = 0; i < Crew().crewCount; ++i) weights += Crew().roster[i].weight;
        EXPECT_DOUBLE_EQ(weights, Crew().crewMass);
        EXPECT_DOUBLE_EQ(kCraftEmptyMass + weights, EmptyMass("KV1"));
        EXPECT_EQ(5 - Crew().crewCount, PublishedSeats("KV1"));
    }
};

TEST_F(RosterTest, EveryChangeCarriesTheWeightAndRepublishesTheSeats) {
    ExpectBookkeeping();
    ASSERT_EQ(1, Crew().AddCrewMember("Ann", 30, 70, 80, "Capt"));
    ExpectBookkeeping();
    ASSERT_EQ(1, Crew().AddCrewMember("Bob", 40, 70, 55, nullptr));
    ExpectBookkeeping();
    ASSERT_EQ(1, Crew().AddCrewMember("Cid", 50, 70, 1000, "Doc"));  // held to 300 kg
    ExpectBookkeeping();
    EXPECT_DOUBLE_EQ(kCraftEmptyMass + 80 + 55 + 300, EmptyMass("KV1"));
    // Names match without regard to case. Ann leaves slot 0 and Cid moves there from the end, so
    // the next removal finds him in front of Bob.
    ASSERT_EQ(1, Crew().RemoveCrewMember("ann"));
    ExpectBookkeeping();
    ASSERT_EQ(1, Crew().RemoveCrewMember("CID"));
    ExpectBookkeeping();
    ASSERT_EQ(1, Crew().RemoveCrewMember("Bob"));
    ExpectBookkeeping();
    EXPECT_DOUBLE_EQ(kCraftEmptyMass, EmptyMass("KV1"));
    sim::Vec3 pos, dir, rot;
    ASSERT_TRUE(Point("KV1", false, "UMmu", pos, dir, rot));
    EXPECT_EQ(0.0, rot.y);  // the reserved value goes with every seat update
}

TEST_F(RosterTest, RemovalMovesTheLastMemberIntoTheFreedSlot) {
    AddMembers(Crew(), {"A", "B", "C"});
    // A distinct age shows that the whole member moves, not just the name: C goes from slot 2 to
    // slot 0 and takes the 77 along.
    Crew().roster[2].age = 77;
    ASSERT_EQ(1, Crew().RemoveCrewMember("A"));
    EXPECT_STREQ("C", Crew().GetNameBySlot(0));
    EXPECT_EQ(77, Crew().GetAgeBySlot(0));
    EXPECT_STREQ("B", Crew().GetNameBySlot(1));
    EXPECT_STREQ("", Crew().GetNameBySlot(2));
    ASSERT_EQ(1, Crew().RemoveCrewMember("B"));  // the last one: the other stays
    EXPECT_STREQ("C", Crew().GetNameBySlot(0));
    EXPECT_EQ(1, Crew().GetCrewCount());
}

TEST_F(RosterTest, AddHoldsEveryValue) {
    // Below the lower limits: age 0 and pulse -5 become 1, weight 2 becomes 5, the name is cut to
    // 25 characters and the code to 4.
    ASSERT_EQ(1, Crew().AddCrewMember("A name of thirty characters xx", 0, -5, 2, "Captain"));
    // Above the upper limits: age 200 becomes 140, pulse 999 becomes 180 and weight 1000 becomes
    // 300. The hyphen and the apostrophe each turn into a blank.
    ASSERT_EQ(1, Crew().AddCrewMember("Jean-Luc O'Neil", 200, 999, 1000, ""));
    const CrewMember& first = Crew().roster[0];
    EXPECT_STREQ("A name of thirty characte", first.name);
    EXPECT_EQ(1, first.age);
    EXPECT_EQ(1, first.pulse);  // alive: a pulse of 0 marks a member killed aboard
    EXPECT_EQ(5.0, first.weight);
    EXPECT_STREQ("Capt", first.functionCode);
    const CrewMember& second = Crew().roster[1];
    EXPECT_STREQ("Jean Luc O Neil", second.name);
    EXPECT_EQ(140, second.age);
    EXPECT_EQ(180, second.pulse);
    EXPECT_EQ(300.0, second.weight);
    EXPECT_STREQ("", second.functionCode);
    // A member without a name could never be read back from the scenario.
    EXPECT_EQ(0, Crew().AddCrewMember("", 30, 70, 70, nullptr));
    EXPECT_EQ(0, Crew().AddCrewMember(nullptr, 30, 70, 70, nullptr));
    EXPECT_EQ(2, Crew().GetCrewCount());
}

// A function code never holds the separator of crew lines and crew-vessel
// names ("-"), nor a blank, which would end the line's member text.
TEST_F(RosterTest, FunctionCodesAreStoredWithoutTheSeparator) {
    // The separator is dropped before the code is cut to four characters: "Sci-Fi" gives "SciF",
    // where cutting first would leave only "Sci". A code made up of separators ends up empty, and
    // the member is still taken.
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {{"Sci-Fi", "SciF"}, {"-Doc", "Doc"}, {"c-d", "cd"}, {"----", ""}, {"a b", "a_b"}, {"C_d", "C_d"}};
    for (const auto& c : cases) {
        ASSERT_EQ(1, Crew().AddCrewMember("Ann", 30, 70, 70, c.in)) << c.in;
        EXPECT_STREQ(c.stored, Crew().GetFunctionBySlot(0)) << c.in;
        ASSERT_EQ(1, Crew().RemoveCrewMember("Ann"));
    }
}

TEST_F(RosterTest, AFullRosterRefusesAndChangesNothing) {
    AddMembers(Crew(), {"A", "B", "C", "D", "E"});
    // Taken with five aboard, so a refused sixth member whose 70 kg were added anyway would show.
    const double mass = EmptyMass("KV1");
    EXPECT_EQ(0, Crew().AddCrewMember("F", 30, 70, 70, "Capt"));
    EXPECT_EQ(5, Crew().GetCrewCount());
    EXPECT_DOUBLE_EQ(mass, EmptyMass("KV1"));
    EXPECT_EQ(0, PublishedSeats("KV1"));
}

TEST_F(RosterTest, LookupsBySlotAndByName) {
    // Two names that differ only in case are both accepted; the roster does not refuse duplicates.
    AddMembers(Crew(), {"Bob", "bob"}, 70, "Sci");
    Crew().roster[1].age = 50;
    EXPECT_EQ(30, Crew().GetAgeByName("BOB"));  // the lower slot wins
    EXPECT_STREQ("Sci", Crew().GetFunctionByName("bob"));
    EXPECT_EQ(-1, Crew().GetAgeByName("Nobody"));
    EXPECT_STREQ("", Crew().GetFunctionByName("Nobody"));
    // A null name gives a null pointer, while a name nobody has gives an empty text. Callers that
    // print the result have to tell the two apart.
    EXPECT_EQ(nullptr, Crew().GetFunctionByName(nullptr));
    EXPECT_EQ(-1, Crew().GetAgeByName(nullptr));
    // Longer than the 25 characters a stored name can have, so it is treated like an unknown name.
    const std::string forty(40, 'b');
    EXPECT_EQ(-1, Crew().GetAgeByName(forty.c_str()));
    EXPECT_STREQ("", Crew().GetFunctionByName(forty.c_str()));
    EXPECT_EQ(0, Crew().RemoveCrewMember(forty.c_str()));

    // Slot 2 is the first one past the two members, the edge an off-by-one check would let
    // through.
    for (int slot : {-1, 2, 100}) {
        EXPECT_STREQ("", Crew().GetNameBySlot(slot)) << slot;
        EXPECT_STREQ("", Crew().GetFunctionBySlot(slot)) << slot;
        EXPECT_EQ(-1, Crew().GetAgeBySlot(slot)) << slot;
        EXPECT_EQ(-1, Crew().SetPulseBySlot(slot, 10)) << slot;
    }
    // Setting a pulse has its own range, 0 to 130, unlike the 1 to 180 of adding a member. Zero is
    // allowed here because it marks a member as dead.
    EXPECT_EQ(1, Crew().SetPulseBySlot(0, 150));
    EXPECT_EQ(130, Crew().roster[0].pulse);
    EXPECT_EQ(1, Crew().SetPulseBySlot(1, -1));
    EXPECT_EQ(0, Crew().roster[1].pulse);
}

TEST_F(RosterTest, AManagerThatIsNotSetUpRefusesEverything) {
    // Zeroed and never passed through InitCrew. The refusal value depends on the call: 0 where 1
    // would mean success, -1 for ages, pulses and the airlock state, -6 for leaving the craft.
    CrewManager idle{};
    EXPECT_EQ(0, idle.AddCrewMember("Ann", 30, 70, 70, "Capt"));
    EXPECT_EQ(0, idle.RemoveCrewMember("Ann"));
    EXPECT_EQ(0, idle.GetCrewCount());
    EXPECT_STREQ("", idle.GetNameBySlot(0));
    EXPECT_EQ(-1, idle.GetAgeBySlot(0));
    EXPECT_EQ(-1, idle.SetPulseBySlot(0, 1));
    EXPECT_EQ(-1, idle.GetAgeByName("Ann"));
    // Null here, although a manager that is set up answers an unknown name with an empty text.
    EXPECT_EQ(nullptr, idle.GetFunctionByName("Ann"));
    EXPECT_EQ(-6, idle.EvaMember("Ann"));
    EXPECT_EQ(-6, idle.EjectMember("Ann"));
    EXPECT_EQ(-1, idle.ProcessArrivals());
    EXPECT_EQ(0, idle.SetMaxCrew(5));
    EXPECT_EQ(0, idle.SetEvaMesh("mmu"));
    EXPECT_EQ(0, idle.SetEvaPlacement(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(-1, idle.SetAirlockOpen(1));
    EXPECT_EQ(-1, idle.IsAirlockOpen());
    EXPECT_EQ(0, idle.ReadCrewScenarioLine("GEAR 1 1.0000"));
    EXPECT_STREQ("", idle.GetLastLeftName());
    EXPECT_STREQ("", idle.GetLastArrivedName());
    // Without InitCrew there is no port to define: the first vessel's stays its own.
    EXPECT_EQ(0, idle.DefineAirlock(0, -5, 5, -5, 5, -5, 5));
    sim::Vec3 pos, dir, rot;
    ASSERT_TRUE(Point("KV1", false, "UMmu", pos, dir, rot));
    EXPECT_EQ(-1.0, pos.x);
    EXPECT_EQ(1.0, rot.x);
}

// Each byte that is not an ASCII letter or digit becomes one blank, so the length stays the same.
// An accented letter in UTF-8 takes two bytes and leaves two blanks. The characters @ [ ` { sit
// directly outside the ranges A-Z and a-z and catch a comparison that is off by one.
TEST(SanitizeCrewNameTest, KeepsOnlyAsciiLettersAndDigits) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"John Smith", "John Smith"},  {"O'Neil", "O Neil"},     {"Jean-Luc_2", "Jean Luc 2"},
        {"\xC3\xA9t\xC3\xA9", "  t  "}, {"Az09", "Az09"},         {"", ""},
        {"a\tb!", "a b "},              {"\x7F@[`{", "     "},
    };
    for (const auto& c : cases) {
        // The name is changed in place, so each case needs a writable copy of its literal.
        char text[64];
        snprintf(text, sizeof text, "%s", c.in);
        SanitizeCrewName(text);
        EXPECT_STREQ(c.out, text) << c.in;
    }
    // Passes if it returns: a null name must be ignored.
    SanitizeCrewName(nullptr);
}

}  // namespace

// Vessels created and deleted at any time, also from inside callbacks while
// the host walks its vessel list; focus; clock; the module contract.
#include <functional>
#include <map>
#include <string>

#include "SimTestSupport.h"

namespace {

// Creates and deletes vessels between frames and from inside callbacks, and checks lookups,
// destruction, focus and events at each point. A test stores a function under a vessel's name, and
// the Actor of that name runs it once while S().Step() is still running the frame. The maps and
// the counter are globals shared with the vessels, so the fixture resets them before it spawns A,
// B and C. The clock and date tests build their own simulation instead.
std::map<std::string, int> g_postSteps;  // clbkPostStep calls per vessel name
int g_destroyed = 0;
// What a vessel of the given name does in its next clbkPostStep (run once).
std::map<std::string, std::function<void(VESSEL*)>> g_actions;

class Actor : public VESSEL3 {
public:
    Actor(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    ~Actor() override { ++g_destroyed; }
    void clbkPostStep(double, double, double) override {
        ++g_postSteps[GetName()];
        auto it = g_actions.find(GetName());
        if (it == g_actions.end()) return;
        // Copied and erased before the call: erasing destroys the stored function, which must not
        // happen while it runs.
        std::function<void(VESSEL*)> action = it->second;
        g_actions.erase(it);
        action(this);
    }
};

class LifecycleTest : public SimTest {
protected:
    void SetUp() override {
        g_postSteps.clear();
        g_actions.clear();
        g_destroyed = 0;
        Register<Actor>(S(), "Actor");
        S().SetEventSink([this](const sim::Event& e) { events_.push_back(e.kind + " " + e.text); });
        for (const char* n : {"A", "B", "C"}) Spawn(n, "Actor");
        // The sink already listens while A, B and C spawn; clearing here leaves a test only its
        // own events.
        events_.clear();
    }
    static OBJHANDLE Create(const char* name) {
        VESSELSTATUS st = {};
        st.rpos = _V(0, 100, 0);
        return oapiCreateVessel(name, "Actor", st);
    }
    std::vector<std::string> events_;
};

// A is called first and deletes B: the count drops from 3 to 2 and C moves up to index 1, but B's
// object dies only after the callbacks. D brings the count back to 3 and gets its first call in
// the second Step.
TEST_F(LifecycleTest, VesselDeletedDuringTheFrameLeavesLookupsAtOnceAndDiesAfterIt) {
    OBJHANDLE b = oapiGetVesselByName("B");
    g_actions["A"] = [&](VESSEL*) {
        EXPECT_TRUE(oapiDeleteVessel(b));
        EXPECT_EQ(oapiGetObjectByName("B"), nullptr);
        EXPECT_EQ(oapiGetVesselInterface(b), nullptr);
        EXPECT_EQ(oapiGetVesselCount(), 2u);
        EXPECT_EQ(oapiGetVesselByIndex(1), oapiGetVesselByName("C"));
        EXPECT_EQ(g_destroyed, 0);  // not while callbacks run
        EXPECT_NE(Create("D"), nullptr);
        EXPECT_EQ(oapiGetVesselCount(), 3u);
        EXPECT_FALSE(oapiDeleteVessel(b));  // once gone, gone
    };
    S().Step();
    EXPECT_EQ(g_destroyed, 1);
    // operator[] adds a zero for a missing name, so a vessel never called reads as 0.
    EXPECT_EQ(g_postSteps["B"], 0);  // deleted before its turn
    EXPECT_EQ(g_postSteps["C"], 1);
    EXPECT_EQ(g_postSteps["D"], 0);  // created in the frame: starts with the next
    S().Step();
    EXPECT_EQ(g_postSteps["D"], 1);
    EXPECT_EQ(S().VesselNames(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(events_, (std::vector<std::string>{"deleted Actor", "created Actor"}));
}

// B's call removes both A and B from the list the host is walking; C must still get its one call
// in that frame.
TEST_F(LifecycleTest, VesselMayDeleteItselfAndOthersAlreadyCalled) {
    g_actions["B"] = [](VESSEL* self) {
        EXPECT_TRUE(oapiDeleteVessel(oapiGetVesselByName("A")));
        EXPECT_TRUE(oapiDeleteVessel(self->GetHandle()));
        EXPECT_STREQ(self->GetName(), "B");  // the object lives until the frame ends
        EXPECT_EQ(oapiGetVesselByName("B"), nullptr);
    };
    S().Step();
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(S().VesselNames(), std::vector<std::string>{"C"});
    EXPECT_EQ(g_postSteps["C"], 1);
}

// Between frames a deletion destroys the object at once, with no Step needed. The new A gets
// another handle, so the old one cannot reach it.
TEST_F(LifecycleTest, HandleOfADeletedVesselFindsNothingLater) {
    OBJHANDLE a = oapiGetVesselByName("A");
    sim::Error err;
    ASSERT_TRUE(S().Delete("A", err));
    EXPECT_EQ(g_destroyed, 1);
    OBJHANDLE again = Create("A");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, a);
    EXPECT_EQ(oapiGetVesselInterface(a), nullptr);
    // Starts with other text, so the check below fails if the call leaves the buffer untouched.
    char name[8] = "x";
    oapiGetObjectName(a, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(oapiDeleteVessel(a), false);
}

TEST_F(LifecycleTest, CreationRefusesTakenAndEmptyNames) {
    EXPECT_EQ(Create("B"), nullptr);
    EXPECT_EQ(Create(""), nullptr);
    EXPECT_EQ(oapiGetVesselCount(), 3u);
    sim::Error err;
    EXPECT_FALSE(S().Spawn("C", "Actor", sim::Vec3(), err));
    EXPECT_EQ(err.message, "a vessel named C already exists");
    // Names that would not read back from a saved file.
    for (const char* name : {"\x03\t", "a\tb", "tail ", "x:y", "a\nb"}) {
        EXPECT_FALSE(S().Spawn(name, "Actor", sim::Vec3(), err)) << name;
    }
}

TEST_F(LifecycleTest, FocusMovesWhenItsVesselIsDeleted) {
    EXPECT_EQ(S().Focus(), "A");
    OBJHANDLE c = oapiGetVesselByName("C");
    EXPECT_EQ(oapiSetFocusObject(oapiGetVesselByName("B")), oapiGetVesselByName("A"));
    // The second argument names the vessel that takes over the focus; without it, as for C below,
    // the first one left in the list does.
    EXPECT_TRUE(oapiDeleteVessel(oapiGetVesselByName("B"), c));
    EXPECT_EQ(S().Focus(), "C");
    EXPECT_TRUE(oapiDeleteVessel(c));
    EXPECT_EQ(S().Focus(), "A");  // first of the list
    EXPECT_EQ(oapiGetFocusObject(), oapiGetVesselByName("A"));
    EXPECT_EQ(events_, (std::vector<std::string>{"focus B", "deleted Actor", "focus C", "deleted Actor", "focus A"}));
}

TEST(ClockTest, TimesAdvanceByTheStepAndRandomNumbersFollowTheSeed) {
    TempFolder folder;
    std::vector<double> draws[2];
    for (int run = 0; run < 2; ++run) {
        sim::Options o;
        // A power of two: 16 steps add up to exactly 1.0, so the times need no tolerance.
        o.dt = 0.0625;
        o.seed = 42;
        sim::Simulation s(o);
        EXPECT_EQ(oapiGetSysTime(), 0);
        for (int k = 0; k < 16; ++k) s.Step();
        EXPECT_EQ(oapiGetSimTime(), 1.0);
        EXPECT_EQ(oapiGetSysTime(), 1.0);
        EXPECT_EQ(oapiGetSimStep(), 0.0625);
        EXPECT_EQ(s.Frame(), 16);
        for (int k = 0; k < 100; ++k) {
            double r = oapiRand();
            ASSERT_GE(r, 0.0);
            ASSERT_LE(r, 1.0);
            draws[run].push_back(r);
        }
    }
    EXPECT_EQ(draws[0], draws[1]);
}

// The result is year, month and day as digits: Aug 30 2010 gives 2010 · 10000 + 8 · 100 + 30 =
// 20100830. An unknown month gives 0, and its call still counts.
TEST(ModuleContractTest, Date2IntReadsCompilerDatesAndIsCounted) {
    TempFolder folder;
    sim::Simulation s{sim::Options()};
    const std::pair<const char*, int> dates[] = {
        {"Aug 30 2010", 20100830}, {"Jan  1 1999", 19990101}, {"Dec 31 2020", 20201231}, {"Foo 1 2000", 0}, {"", 0}};
    for (const auto& d : dates) EXPECT_EQ(Date2Int(d.first), d.second) << d.first;
    EXPECT_EQ(s.Date2IntCalls(), 5);
}

}  // namespace

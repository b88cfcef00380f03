// Members leaving by EVA and ejection: naming, the handover record, the
// placement and spin allowance, the orientation, and refusals that keep the
// member aboard.
#include <cmath>
#include <filesystem>
#include <string>

#include "AirlockPort.h"
#include "CrewFixture.h"
#include "CrewModule.h"
#include "HandoverRecord.h"

namespace {

class EvaTest : public CrewWorld {
protected:
    void SetUp() override {
        CrewWorld::SetUp();
        Spawn("KV1");
    }
    CrewManager& Crew() { return Craft("KV1").crew; }
    // The file holds one record, that of the latest departure, so it has to be read before the
    // next member leaves. EXPECT is used because an ASSERT cannot leave a function that returns a
    // value; after a failed read the caller goes on with the record as it then stands.
    crew::HandoverRecord Record(const char* path = crew::kEvaHandoverFile) {
        crew::HandoverRecord record{};
        EXPECT_TRUE(crew::ReadHandoverFile(path, record));
        return record;
    }
    void ExpectNear(double x, double y, double z, const sim::Vec3& v, const std::string& what) {
        EXPECT_NEAR(x, v.x, 1e-9) << what;
        EXPECT_NEAR(y, v.y, 1e-9) << what;
        EXPECT_NEAR(z, v.z, 1e-9) << what;
    }
    sim::Vec3 OffsetOf(const std::string& name) {
        sim::Vec3 out;
        EXPECT_TRUE(sim_->Offset(name, "KV1", out)) << name;
        return out;
    }
    sim::Vec3 VelocityOf(const std::string& name) {
        sim::Vec3 out;
        EXPECT_TRUE(sim_->RelativeVelocity(name, "KV1", out)) << name;
        return out;
    }
    // Checks that a refusal changed nothing: the roster, the mass, the published seats, the number
    // of vessels and the name of the last to leave. It fits only a craft with one member of 70 kg,
    // the default weight of AddMembers, and from which nobody has left yet; the 4 seats are the
    // five of the set-up less that member.
    void ExpectMemberStays(const char* name, size_t vessels) {
        EXPECT_EQ(1, Crew().GetCrewCount());
        EXPECT_STREQ(name, Crew().GetNameBySlot(0));
        EXPECT_DOUBLE_EQ(kCraftEmptyMass + 70, EmptyMass("KV1"));
        EXPECT_EQ(4, PublishedSeats("KV1"));
        EXPECT_EQ(vessels, sim_->VesselNames().size());
        EXPECT_STREQ("", Crew().GetLastLeftName());
    }
};

TEST_F(EvaTest, TheMemberLeavesAsANamedCrewVesselWithItsRecord) {
    ASSERT_EQ(1, Crew().AddCrewMember("John Smith", 130, 150, 75, "Capt"));
    // The roster is searched without regard to letter case, but the vessel and the record carry
    // the name as it was added. In the vessel's name the blank becomes an underscore, which an
    // arrival turns back into a blank.
    ASSERT_EQ(1, Crew().EvaMember("john smith"));
    EXPECT_STREQ("John Smith", Crew().GetLastLeftName());
    EXPECT_EQ(0, Crew().GetCrewCount());
    EXPECT_DOUBLE_EQ(kCraftEmptyMass, EmptyMass("KV1"));
    EXPECT_EQ(5, PublishedSeats("KV1"));

    sim::VesselInfo info;
    ASSERT_TRUE(sim_->Info("UMmu_Capt-John_Smith", info));
    EXPECT_EQ("UMmu", info.className);
    ExpectNear(0, 0.0585, 3.0, OffsetOf("UMmu_Capt-John_Smith"), "EVA position");
    ExpectNear(0, 0, 0, VelocityOf("UMmu_Capt-John_Smith"), "no spin, no extra speed");

    const crew::HandoverRecord record = Record();
    EXPECT_STREQ("UMmu_Capt-John Smith", record.name);  // blanks stay in the record
    EXPECT_STREQ("ummu/ummup", record.mesh);
    EXPECT_EQ(130, record.age);    // what the roster holds
    EXPECT_EQ(150, record.pulse);
    EXPECT_EQ(100, record.value);
    EXPECT_EQ(75, record.weight);
    EXPECT_EQ(0, record.reserved);
    EXPECT_EQ(0, record.ejected);
}

// Out through the airlock and back in again, a member is who she was: names
// of the roster's full 25 characters, the highest ages and pulses it takes.
TEST_F(EvaTest, WhatTheRosterHeldComesBackThroughTheAirlock) {
    // The first two names are exactly 25 characters long, and the second has a blank in it and no
    // function code, so both forms of vessel name make the round trip.
    const struct {
        const char* name;
        const char* code;
        int age, pulse;
    } members[] = {
        {"Abcdefghijklmnopqrstuvwxy", "Capt", 120, 140},
        {"Zyxwvutsrqponmlkjihgfe dc", "", 121, 141},
        {"Old Timer", "Sci", 140, 180},
    };
    for (const auto& m : members) {
        ASSERT_EQ(1, Crew().AddCrewMember(m.name, m.age, m.pulse, 77, m.code)) << m.name;
        ASSERT_EQ(1, Crew().EvaMember(m.name)) << m.name;
        ASSERT_EQ(0, Crew().GetCrewCount()) << m.name;
        // Emptied so that the comparison below sees this member's return alone.
        Craft("KV1").arrivals.clear();
        // 80 steps are 5 s, which leaves 2 s for a scan after the member point shows; scans come
        // about every 0.3 s. The EVA position is inside the airlock box, so the vessel need not be
        // moved.
        Steps(80);  // the crew vessel shows its member after 3 s, inside the box
        ASSERT_EQ(std::vector<int>{1}, Craft("KV1").arrivals) << m.name;
        ASSERT_EQ(1, Crew().GetCrewCount()) << m.name;
        EXPECT_STREQ(m.name, Crew().GetNameBySlot(0));
        EXPECT_STREQ(m.code, Crew().GetFunctionBySlot(0)) << m.name;
        EXPECT_EQ(m.age, Crew().roster[0].age) << m.name;
        EXPECT_EQ(m.pulse, Crew().roster[0].pulse) << m.name;
        EXPECT_EQ(77.0, Crew().roster[0].weight) << m.name;
        // The next pass expects an empty craft once its own member has left.
        ASSERT_EQ(1, Crew().RemoveCrewMember(m.name)) << m.name;
    }
}

// A crew vessel's name gives its member's name on the way back: while
// another object bears it, nobody leaves under a changed one.
TEST_F(EvaTest, ANameTakenOutsideKeepsTheMemberAboard) {
    // An ordinary object of another class is enough to block the name, even 500 m away.
    Spawn("UMmu_Capt-John_Smith", "PlainThing", 500);
    AddMembers(Crew(), {"John Smith"});
    EXPECT_EQ(-7, Crew().EvaMember("John Smith"));
    EXPECT_EQ(-7, Crew().EjectMember("John Smith"));
    // Two vessels: the craft and the object that bears the name. No third one may be left over
    // from the two refused departures.
    ExpectMemberStays("John Smith", 2);
    sim::Error err;
    ASSERT_TRUE(sim_->Delete("UMmu_Capt-John_Smith", err));
    ASSERT_EQ(1, Crew().EvaMember("John Smith"));
    EXPECT_TRUE(sim_->Exists("UMmu_Capt-John_Smith"));

    // Without a function code the vessel's name has no hyphen either, and the mesh is the default
    // one.
    ASSERT_EQ(1, Crew().AddCrewMember("Ann", 30, 70, 70, nullptr));
    ASSERT_EQ(1, Crew().EvaMember("Ann"));
    EXPECT_TRUE(sim_->Exists("UMmu_Ann"));
    EXPECT_STREQ("UMmu_Ann", Record().name);
    EXPECT_STREQ("ummu/ummu", Record().mesh);
}

// The allowance is a fixed 1 m/s, not one that grows with the spin: 0.2 about y, -0.2 about y, and
// 0.1 about x with -0.1 about y all give the same. A turn about z alone gives none, however fast
// it is in the table.
TEST_F(EvaTest, ASpinningCraftGivesAnAllowanceAlongItsZAxis) {
    const struct {
        double wx, wy, wz;
        double extra;  // m/s along z
    } cases[] = {{0, 0.2, 0, 1.0}, {0, -0.2, 0, 1.0}, {0, 0, 0.3, 0.0}, {0.1, -0.1, 0.5, 1.0}};
    int n = 0;
    for (const auto& c : cases) {
        sim::Error err;
        ASSERT_TRUE(sim_->SetAngularVelocity("KV1", sim::Vec3{c.wx, c.wy, c.wz}, err)) << err.message;
        // Each pass needs a new name, since the crew vessels of the earlier passes are still
        // outside and bear theirs. No step is run, so none of them is taken back aboard.
        const std::string name = "M" + std::to_string(n++);
        AddMembers(Crew(), {name});
        ASSERT_EQ(1, Crew().EvaMember(name.c_str()));
        ExpectNear(0, 0, c.extra, VelocityOf("UMmu_Capt-" + name), "spin " + name);
    }
}

TEST_F(EvaTest, EjectionLeavesUpwardsWhateverTheDoor) {
    ASSERT_EQ(1, Crew().SetAirlockOpen(0));
    AddMembers(Crew(), {"Ann", "Bob"});
    // Nobody of that name is aboard, which with an open door would give -4; the -1 shows that the
    // closed door is found first.
    EXPECT_EQ(-1, Crew().EvaMember("Nobody"));  // the door is tested before the name
    ASSERT_EQ(1, Crew().EjectMember("Ann"));
    EXPECT_STREQ("Ann", Crew().GetLastLeftName());
    ExpectNear(0, 0, 0, OffsetOf("UMmu_Capt-Ann"), "ejection position");
    ExpectNear(0, 2, 0, VelocityOf("UMmu_Capt-Ann"), "ejection speed");
    EXPECT_EQ(1, Record().ejected);
    // An ejection sets these port fields for its own departure only. Were ejectFlag to stay set,
    // Bob's EVA below would be recorded as an ejection.
    EXPECT_EQ(0, crew::Module().airlockPortTable[Crew().portIndex].ejectFlag);
    EXPECT_EQ(0, crew::Module().airlockPortTable[Crew().portIndex].skipDockCheck);

    ASSERT_EQ(1, Crew().SetAirlockOpen(1));
    sim::Error err;
    sim::Vec3 spin;
    spin.y = 0.2;
    ASSERT_TRUE(sim_->SetAngularVelocity("KV1", spin, err));
    ASSERT_EQ(1, Crew().EvaMember("Bob"));
    EXPECT_EQ(0, Record().ejected);
    ASSERT_EQ(1, Crew().AddCrewMember("Cid", 30, 70, 70, nullptr));
    ASSERT_EQ(1, Crew().EjectMember("Cid"));
    // The two speeds add up: 2 m/s upwards from the ejection and 1 m/s along z for the spin set
    // above.
    ExpectNear(0, 2, 1.0, VelocityOf("UMmu_Cid"), "ejection from a turning craft");
}

TEST_F(EvaTest, RefusalsBeforeAnythingIsCreated) {
    // An empty craft answers 0 before the name is looked at; with someone aboard, an unknown name
    // gives -4.
    EXPECT_EQ(0, Crew().EvaMember("Ann"));  // nobody aboard
    EXPECT_EQ(0, Crew().EjectMember("Ann"));
    AddMembers(Crew(), {"Ann"});
    EXPECT_EQ(-4, Crew().EvaMember("Bob"));
    EXPECT_EQ(-4, Crew().EjectMember("Bob"));
    EXPECT_EQ(-4, Crew().EvaMember(nullptr));
    // 40 characters are more than the 25 a roster name can have, so the text cannot match a member
    // and must be refused like any unknown name.
    const std::string forty(40, 'a');
    EXPECT_EQ(-4, Crew().EvaMember(forty.c_str()));
    ExpectMemberStays("Ann", 1);
}

TEST_F(EvaTest, AnUnwritableHandoverFileKeepsTheMemberAboard) {
    AddMembers(Crew(), {"Ann"});
    // Without its folder the handover file cannot be created. The member must still be aboard
    // afterwards, so the craft may not give her up before the record is written.
    std::filesystem::remove_all("config");
    EXPECT_EQ(-6, Crew().EvaMember("Ann"));
    EXPECT_EQ(-6, Crew().EjectMember("Ann"));
    ExpectMemberStays("Ann", 1);

    // A folder that bears the file's name makes the opening fail although the path to it exists.
    std::filesystem::create_directories("config/UMmutmp.cfg");  // in the file's place
    EXPECT_EQ(-6, Crew().EvaMember("Ann"));
    ExpectMemberStays("Ann", 1);
    // The refused ejection above must clear the flag as well, or the next EVA would count as an
    // ejection.
    EXPECT_EQ(0, crew::Module().airlockPortTable[Crew().portIndex].ejectFlag);
}

TEST_F(EvaTest, TheMeshFollowsTheFunctionUntilOneIsSet) {
    // Both members have the code Doc, so the change of mesh between them comes from SetEvaMesh
    // alone.
    AddMembers(Crew(), {"Doc1"}, 70, "Doc");
    ASSERT_EQ(1, Crew().EvaMember("Doc1"));
    EXPECT_STREQ("ummu/ummuMED", Record().mesh);
    ASSERT_EQ(1, Crew().SetEvaMesh("mmu"));
    AddMembers(Crew(), {"Doc2"}, 70, "Doc");
    ASSERT_EQ(1, Crew().EvaMember("Doc2"));
    EXPECT_STREQ("mmu", Record().mesh);
}

TEST(MultiplyMatrix3Test, ProductRowsFirstAndResultMayBeAnOperand) {
    const MATRIX3 a = _M(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const MATRIX3 b = _M(9, 8, 7, 6, 5, 4, 3, 2, 1);
    const double expected[9] = {30, 24, 18, 84, 69, 54, 138, 114, 90};
    MATRIX3 result;
    EXPECT_EQ(&result, &crew::MultiplyMatrix3(result, a, b));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(expected[i], result.data[i]) << i;
    MATRIX3 inPlace = a;
    // The product must be complete before the result is written. If the first element, 30, went
    // straight into the left operand, the second would become 30*8 + 2*5 + 3*2 = 256 instead of
    // 24. Whole numbers this small are exact in a double, so the values are compared without a
    // tolerance.
    crew::MultiplyMatrix3(inPlace, inPlace, b);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(expected[i], inPlace.data[i]) << i;
    MATRIX3 right = b;
    crew::MultiplyMatrix3(right, a, right);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(expected[i], right.data[i]) << i;
}

class OrientTest : public CrewWorld {};

TEST_F(OrientTest, TurnsAboutXThenYThenZOfTheVesselsOwnFrame) {
    const OBJHANDLE plain = Spawn("Plain", "PlainThing");
    VESSEL& vessel = Vessel("Plain");
    // A port of the test's own, outside the module's table; ResetPort ties it to the plain vessel,
    // so no crew craft is needed.
    crew::AirlockPort port{};
    ASSERT_EQ(1, port.ResetPort(plain));
    const MATRIX3 identity = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
    const struct {
        double ax, ay, az;
        double m[9];
    } cases[] = {
        {0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {0, PI / 2, 0, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
        {PI / 2, 0, 0, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
        {0, 0, PI / 2, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        // Rx(90) then Ry(90): the order of the factors shows.
        {PI / 2, PI / 2, 0, {0, 0, 1, -1, 0, 0, 0, -1, 0}},
    };
    for (const auto& c : cases) {
        // Set back in each pass, because OrientCrewVessel turns the vessel from the attitude it
        // has. The matrices are listed row by row, and the last case is the x turn times the y
        // turn: the x turn's second row (0, 0, 1) picks the y turn's third, (-1, 0, 0). With the
        // factors exchanged the first row would be (0, -1, 0) instead of (0, 0, 1).
        vessel.SetRotationMatrix(identity);
        port.OrientCrewVessel(_V(c.ax, c.ay, c.az), plain);
        MATRIX3 r;
        vessel.GetRotationMatrix(r);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(c.m[i], r.data[i], 1e-12) << c.ax << " " << c.ay << " " << i;
    }
    // The turn is applied on top of the attitude the vessel has.
    vessel.SetRotationMatrix(_M(0, 1, 0, -1, 0, 0, 0, 0, 1));
    // The starting attitude is the table's result for +90 degrees about z, so -90 degrees must
    // lead back to the identity. The small tolerance is needed because the cosine of PI / 2 is not
    // exactly zero in a double.
    port.OrientCrewVessel(_V(0, 0, -PI / 2), plain);
    MATRIX3 r;
    vessel.GetRotationMatrix(r);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(identity.data[i], r.data[i], 1e-12) << i;
}

}  // namespace

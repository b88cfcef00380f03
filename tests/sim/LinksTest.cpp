// Attachment points (vectors kept exactly as written) and docking port 0.
#include <cstring>

#include "SimTestSupport.h"

namespace {

// Checks the two ways vessels are linked: attachment points, which must hand back their vectors
// bit for bit, hence the exact comparisons here, and docking, which makes two vessels move as one.
// The tests make and break links through the simulation and read them back through the vessel
// interfaces, from both sides. Each starts with stations A and B, 30 m apart along z.
void ExpectVector(const VECTOR3& v, double x, double y, double z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

class LinksTest : public SimTest {
protected:
    void SetUp() override {
        Spawn("A", "Station", 0, 100, 0);
        Spawn("B", "Station", 0, 100, 30);
    }
    sim::Vec3 OffsetOf(const char* v, const char* other) {
        sim::Vec3 o;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(S().Offset(v, other, o));
        return o;
    }
};

// The vectors are neither of unit length nor at right angles, so any normalising by the host would
// show. Child points (false) and parent points (true) are counted and indexed apart, each from 0.
TEST_F(LinksTest, AttachmentVectorsAreKeptExactlyPerSide) {
    VESSEL* a = Iface("A");
    ATTACHMENTHANDLE child = a->CreateAttachment(false, _V(-1, 1, -1), _V(3, -2, 4), _V(1, 1000, 1000), "UMmu");
    ATTACHMENTHANDLE parent = a->CreateAttachment(true, _V(41, 60, 72.5), _V(0, 0, 0), _V(0, 0, 0), "U-Mm");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(a->AttachmentCount(false), 1u);
    EXPECT_EQ(a->AttachmentCount(true), 1u);
    EXPECT_EQ(a->GetAttachmentHandle(false, 0), child);
    EXPECT_EQ(a->GetAttachmentHandle(true, 0), parent);
    EXPECT_EQ(a->GetAttachmentHandle(true, 1), nullptr);
    EXPECT_STREQ(a->GetAttachmentId(child), "UMmu");
    EXPECT_STREQ(a->GetAttachmentId(parent), "U-Mm");

    VECTOR3 p, d, r;
    a->GetAttachmentParams(child, p, d, r);
    ExpectVector(p, -1, 1, -1);
    ExpectVector(d, 3, -2, 4);
    ExpectVector(r, 1, 1000, 1000);
    a->SetAttachmentParams(child, _V(-1, 1, -1), _V(3, -2, 4), _V(1, 0, 2.9));
    a->GetAttachmentParams(child, p, d, r);
    ExpectVector(r, 1, 0, 2.9);
    a->GetAttachmentParams(parent, p, d, r);
    ExpectVector(p, 41, 60, 72.5);

    sim::VesselInfo info = Info("A");
    ASSERT_EQ(info.attachments.size(), 2u);
    EXPECT_FALSE(info.attachments[0].toParent);
    EXPECT_EQ(info.attachments[0].rot.z, 2.9);
    EXPECT_TRUE(info.attachments[1].toParent);
    EXPECT_EQ(info.attachments[1].id, "U-Mm");
}

TEST_F(LinksTest, DockedVesselsSeeEachOtherAtPortZeroAndMoveTogether) {
    VESSEL* a = Iface("A");
    VESSEL* b = Iface("B");
    EXPECT_EQ(a->DockCount(), 1u);
    ASSERT_NE(a->GetDockHandle(0), nullptr);
    EXPECT_EQ(a->GetDockHandle(1), nullptr);
    EXPECT_EQ(a->GetDockStatus(a->GetDockHandle(0)), nullptr);

    sim::Error err;
    ASSERT_TRUE(S().Dock("A", "B", err)) << err.message;
    EXPECT_EQ(a->GetDockStatus(a->GetDockHandle(0)), b->GetHandle());
    EXPECT_EQ(b->GetDockStatus(b->GetDockHandle(0)), a->GetHandle());
    EXPECT_FALSE(S().Dock("B", "A", err));
    EXPECT_EQ(err.message, "B is already docked to A");

    ASSERT_TRUE(S().SetVelocity("A", {1, 0, 0}, err));
    ASSERT_TRUE(S().SetAngularVelocity("A", {0, 0.2, 0}, err));
    Steps(10);
    // B's place in A's own frame, so it stays (0, 0, 30) only if B swings round with A. After 1 s
    // at 0.2 rad/s, a B that merely shared A's velocity would be off by 30 · sin 0.2, about 6 m,
    // in x.
    sim::Vec3 o = OffsetOf("B", "A");
    EXPECT_NEAR(o.x, 0, 1e-9);
    EXPECT_NEAR(o.z, 30, 1e-9);
    EXPECT_NEAR(Info("A").pos.x, 1, 1e-12);
    EXPECT_FALSE(S().SetVelocity("B", {0, 0, 0}, err));
    EXPECT_EQ(err.message, "B is docked to A and moves with it");

    // Undocking through either vessel frees both ports, so the call for A then fails.
    ASSERT_TRUE(S().Undock("B", err));
    EXPECT_EQ(a->GetDockStatus(a->GetDockHandle(0)), nullptr);
    EXPECT_FALSE(S().Undock("A", err));
    EXPECT_EQ(err.message, "A is not docked");
}

TEST_F(LinksTest, DockingSurvivesSaveAndLoadAndEndsWithDeletion) {
    sim::Error err;
    ASSERT_TRUE(S().Dock("A", "B", err));
    std::string text = S().SaveScenarioText();
    // The text was taken while docked. Both vessels go before loading, so the link found
    // afterwards can only come from the text.
    ASSERT_TRUE(S().Delete("A", err));
    EXPECT_EQ(Iface("B")->GetDockStatus(Iface("B")->GetDockHandle(0)), nullptr);
    ASSERT_TRUE(S().Delete("B", err));

    ASSERT_TRUE(S().LoadScenarioText(text, "docked.scn", err)) << err.message;
    EXPECT_EQ(Iface("B")->GetDockStatus(Iface("B")->GetDockHandle(0)), Iface("A")->GetHandle());
    // Moving A must carry B along, which shows that the loaded link is more than a port status.
    ASSERT_TRUE(S().Move("A", {5, 50, 0}, err));
    sim::Vec3 o = OffsetOf("B", "A");
    EXPECT_NEAR(o.z, 30, 1e-9);
}

}  // namespace

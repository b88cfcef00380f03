// The crew keys' selection: where E and Esc leave the selected slot.
#include <filesystem>

#include "VesselFixture.h"

namespace {

class CrewKeysTest : public VesselTest {
protected:
    // Three aboard, slot 1 selected.
    KORVAN3& StartWithSlotOneSelected() {
        StartOne("  UMMUCREW Capt-Ann-30-70-70\n  UMMUCREW Doc-Bob-41-72-80\n  UMMUCREW Sci-Cy-25-70-65\n");
        KORVAN3& v = Vessel();
        EXPECT_EQ(v.crew.GetCrewCount(), 3);
        EXPECT_EQ(Press(OAPI_KEY_1), 1);
        EXPECT_EQ(v.selectedCrewSlot, 1);
        return v;
    }
};

TEST_F(CrewKeysTest, ASuccessfulEvaReturnsTheSelectionToSlotZero) {
    KORVAN3& v = StartWithSlotOneSelected();
    EXPECT_EQ(Press(OAPI_KEY_E), 1);
    EXPECT_STREQ(v.message, "EVA OK - Bob left the ship");
    EXPECT_EQ(v.selectedCrewSlot, 0);
}

TEST_F(CrewKeysTest, ARefusedEvaKeepsTheSelection) {
    KORVAN3& v = StartWithSlotOneSelected();
    EXPECT_EQ(Press(OAPI_KEY_D), 1);
    EXPECT_EQ(Press(OAPI_KEY_E), 1);
    EXPECT_STREQ(v.message, "Error, airlock is closed, unable to EVA");
    EXPECT_EQ(v.selectedCrewSlot, 1);
}

TEST_F(CrewKeysTest, EveryEjectionAttemptReturnsTheSelectionToSlotZero) {
    KORVAN3& v = StartWithSlotOneSelected();
    // Without a config folder the hand-over record cannot be written: the
    // ejection is refused, silently, and Bob stays aboard.
    std::filesystem::remove_all("config");
    std::snprintf(v.message, sizeof v.message, "%s", "before");
    EXPECT_EQ(Press(OAPI_KEY_ESCAPE), 1);
    EXPECT_STREQ(v.message, "before");
    EXPECT_EQ(v.crew.GetCrewCount(), 3);
    EXPECT_EQ(v.selectedCrewSlot, 0);
}

}  // namespace

// The vessel's six scenario lines: reading (a table of lines) and writing.
#include <cmath>
#include <cstdio>
#include <set>

#include "VesselFixture.h"

namespace {

struct Members {
    int gearState;
    double gearPosition;
    int engineState;
    double enginePosition;
    int seatState;
    double seatPosition;
    int bubbleState;
    int ffdsState;
    double ffdsLevel;
    int hyperMode;
};

// A vessel that read no line of its own.
const Members kInitial = {0, 0.0, 0, 0.0, 0, 0.0, 1, 0, 0.0, 0};

Members Read(const KORVAN3& v) {
    return {v.gearState, v.gearPosition,  v.engineState, v.enginePosition, v.seatState,
            v.seatPosition, v.bubbleState, v.ffdsState,  v.ffdsLevel,      v.hyperMode};
}

void ExpectMembers(const Members& got, const Members& want, const std::string& lines) {
    EXPECT_EQ(got.gearState, want.gearState) << lines;
    EXPECT_DOUBLE_EQ(got.gearPosition, want.gearPosition) << lines;
    EXPECT_EQ(got.engineState, want.engineState) << lines;
    EXPECT_DOUBLE_EQ(got.enginePosition, want.enginePosition) << lines;
    EXPECT_EQ(got.seatState, want.seatState) << lines;
    EXPECT_DOUBLE_EQ(got.seatPosition, want.seatPosition) << lines;
    EXPECT_EQ(got.bubbleState, want.bubbleState) << lines;
    EXPECT_EQ(got.ffdsState, want.ffdsState) << lines;
    EXPECT_DOUBLE_EQ(got.ffdsLevel, want.ffdsLevel) << lines;
    EXPECT_EQ(got.hyperMode, want.hyperMode) << lines;
}

struct LineCase {
    const char* lines;  // the vessel's own lines, '\n'-separated
    Members expected;
};

TEST_F(VesselTest, ScenarioLinesAreReadIntoTheMembers) {
    const LineCase cases[] = {
        {"gear 3 0.2500", {3, 0.25, 0, 0.0, 0, 0.0, 1, 0, 0.0, 0}},  // keywords ignore case
        {"GEAR 1 0.5000\nGEARS 1", {1, 0.5, 0, 0.0, 0, 0.0, 1, 0, 0.0, 0}},  // "S 1" is no integer
        {"GEAR 1", {1, 0.0, 0, 0.0, 0, 0.0, 1, 0, 0.0, 0}},          // position not supplied
        {"GEAR 0 2.5", {0, 2.5, 0, 0.0, 0, 0.0, 1, 0, 0.0, 0}},      // stored without limits
        {"GEAR x 0.5", kInitial},
        {"ENGINE 7 0.3", {0, 0.0, 7, 0.3, 0, 0.0, 1, 0, 0.0, 0}},
        {"ENGINEERING 5", kInitial},
        {"SEAT 3 0.123456", {0, 0.0, 0, 0.0, 3, 0.123456, 1, 0, 0.0, 0}},
        {"Bubble 0", {0, 0.0, 0, 0.0, 0, 0.0, 0, 0, 0.0, 0}},
        {"FFDS 2 0.5", {0, 0.0, 0, 0.0, 0, 0.0, 1, 2, 0.5, 0}},
        {"HYPER 1", {0, 0.0, 0, 0.5, 0, 0.0, 1, 0, 0.0, 1}},  // in hyper mode the pod rests at neutral
        {"ENGINE 0 0.7\nHYPER 1", {0, 0.0, 0, 0.5, 0, 0.0, 1, 0, 0.0, 1}},
        // Values that are not finite numbers leave their members unchanged.
        {"FFDS 0 nan", {0, 0.0, 0, 0.0, 0, 0.0, 1, 0, 0.0, 0}},
        {"GEAR 3 nan\nSEAT 3 -inf\nENGINE 0 1e999", {3, 0.0, 0, 0.0, 3, 0.0, 1, 0, 0.0, 0}},
        {"GEAR 99999999999 1", {2147483647, 1.0, 0, 0.0, 0, 0.0, 1, 0, 0.0, 0}},  // held to the int range
        {"  STATUS Flying", kInitial},
    };
    std::string ships;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        ships += "KV" + std::to_string(i) + ":KORVAN3\n  RPOS " + std::to_string(i * 50.0) + " 100 0\n";
        std::string lines = cases[i].lines;
        for (size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 3) lines.replace(at, 1, "\n  ");
        ships += "  " + lines + "\nEND\n";
    }
    Start(ships);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::string name = "KV" + std::to_string(i);
        ExpectMembers(Read(Vessel(name.c_str())), cases[i].expected, cases[i].lines);
    }
}

// After loading, the airlock door agrees with the bubble as saved, and the
// D key then reports what it shows.
TEST_F(VesselTest, LoadingPutsTheDoorWhereTheBubbleIs) {
    const int bubbles[] = {0, 1};
    for (int bubble : bubbles) {
        StartOne("  BUBBLE " + std::to_string(bubble) + "\n  UMMUCREW Capt-Ann-30-70-70\n");
        KORVAN3& v = Vessel();
        ASSERT_EQ(v.crew.GetCrewCount(), 1) << "BUBBLE " << bubble;
        EXPECT_EQ(v.bubbleState, bubble);
        EXPECT_EQ(v.crew.IsAirlockOpen(), bubble) << "BUBBLE " << bubble;
        Press(OAPI_KEY_D);
        EXPECT_EQ(v.bubbleState, 1 - bubble);
        EXPECT_EQ(v.crew.IsAirlockOpen(), 1 - bubble) << "BUBBLE " << bubble;
    }
}

TEST_F(VesselTest, LoadingSetsTheGearSeatAndHyperShapeAnimations) {
    StartOne("  GEAR 1 2.5\n  SEAT 1 0.75\n  ENGINE 0 0.9\n  HYPER 1\n");
    const sim::VesselRec& rec = Record();
    EXPECT_DOUBLE_EQ(rec.animations[Vessel().gearAnim].state, 2.5);  // passed on unchanged
    EXPECT_DOUBLE_EQ(rec.animations[Vessel().seatAnim].state, 0.75);
    EXPECT_DOUBLE_EQ(rec.animations[Vessel().engineAnim].state, 0.5);
    // Hyper mode is on from the first frame, with the shape out, as the mode
    // left it (the shape's own state is not saved).
    EXPECT_EQ(Vessel().hyperAnimState, 1);
    EXPECT_EQ(Vessel().hyperAnimPosition, 1.0);
    EXPECT_EQ(rec.animations[Vessel().hyperAnim].state, 1.0);
    sim->Step();
    EXPECT_EQ(rec.thrusters[2].max0, 0.0);
    EXPECT_EQ(rec.animations[Vessel().hyperAnim].state, 1.0);
    // J brings mode and shape back together.
    Press(OAPI_KEY_J);
    EXPECT_EQ(Vessel().hyperMode, 0);
    Steps(20);
    EXPECT_EQ(Vessel().hyperAnimState, 0);
}

std::vector<std::pair<std::string, std::string>> OwnLines(sim::Simulation& s, const std::string& vessel) {
    static const std::set<std::string> keywords = {"GEAR", "ENGINE", "SEAT", "BUBBLE", "FFDS", "HYPER"};
    std::vector<std::pair<std::string, std::string>> all, own;
    EXPECT_TRUE(s.SavedLines(vessel, all));
    for (const auto& line : all) {
        if (keywords.count(line.first)) own.push_back(line);
    }
    return own;
}

TEST_F(VesselTest, SavingWritesTheSixLinesInOrderWithFourDecimals) {
    StartOne();
    KORVAN3& v = Vessel();
    v.gearState = 1;
    v.gearPosition = 1.0;
    v.engineState = 7;
    v.enginePosition = 0.123456;
    v.seatState = 2;
    v.seatPosition = 0.33331;
    v.bubbleState = 0;
    v.ffdsState = 3;
    v.ffdsLevel = 0.5;
    v.hyperMode = 0;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"GEAR", "1 1.0000"}, {"ENGINE", "7 0.1235"}, {"SEAT", "2 0.3333"},
        {"BUBBLE", "0 "},     {"FFDS", "3 0.5000"},   {"HYPER", "0 "},
    };
    EXPECT_EQ(OwnLines(*sim, "KV1"), expected);

    // The six lines come after the host's own lines and read back as written.
    std::vector<std::pair<std::string, std::string>> all;
    ASSERT_TRUE(sim->SavedLines("KV1", all));
    ASSERT_FALSE(all.empty());
    EXPECT_NE(all.front().first, "GEAR");
    const std::string text = sim->SaveScenarioText();
    LoadText(text);
    EXPECT_DOUBLE_EQ(Vessel().enginePosition, 0.1235);
    EXPECT_EQ(OwnLines(*sim, "KV1"), expected);
}

// Positions are stored as read; a huge one is saved with all its digits and
// reads back to the same value.
TEST_F(VesselTest, AHugePositionIsSavedWhole) {
    StartOne("  GEAR 1 1e100\n  FFDS 1 -1e300\n");
    char gear[400], ffds[400];
    std::snprintf(gear, sizeof gear, "%d %0.4f", 1, 1e100);
    std::snprintf(ffds, sizeof ffds, "%d %0.4f", 1, -1e300);
    std::vector<std::pair<std::string, std::string>> own = OwnLines(*sim, "KV1");
    ASSERT_EQ(own.size(), 6u);
    EXPECT_EQ(own[0].second, gear);
    EXPECT_EQ(own[4].second, ffds);
    LoadText(sim->SaveScenarioText());
    EXPECT_EQ(Vessel().gearPosition, 1e100);
    EXPECT_EQ(Vessel().ffdsLevel, -1e300);
}

}  // namespace

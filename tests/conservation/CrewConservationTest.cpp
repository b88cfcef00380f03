// Crew is conserved: whatever the pilots do with EVAs, ejections, walks back
// into an airlock, transfers between docked craft, door toggles, docking,
// hard landings, members added with function codes holding "-" or names that
// others bear, hand-over files removed, receivers deleted mid-transfer, and
// saving and reloading (into a fresh root, or without the crew add-on's
// module file, with two and more transfers waiting), with more craft than
// airlock ports and with thousands of crew lines beyond the seats, every
// member is always in exactly one place with the same name, function, age,
// pulse and weight, and every craft carries exactly its crew's weight. A
// crash landing sets the pulse of those aboard to 0, for good: members killed
// aboard are the one exception at a reload, their crew lines are not read
// back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "CrewWorld.h"

namespace conservation {

void PrintTo(const RunConfig& config, std::ostream* out) {
    *out << "seed " << config.seed << (config.onGround ? ", landed craft, " : ", free space, ") << config.steps
         << " steps";
    if (config.fillerCraft > 0) *out << ", " << config.fillerCraft << " crewless craft first";
    if (config.keptLines > 0) *out << ", " << config.keptLines << " crew lines kept";
}

namespace {

class CrewConservation : public ::testing::TestWithParam<RunConfig> {};

TEST_P(CrewConservation, EveryMemberIsInExactlyOnePlace) {
    const RunConfig& config = GetParam();
    CrewWorld world(config);
    std::string error;
    ASSERT_TRUE(world.Start(error)) << error;
    std::string fault = world.CheckConservation();
    ASSERT_TRUE(fault.empty()) << world.Report(0, fault);
    for (int step = 1; step <= config.steps; ++step) {
        world.Step(step);
        fault = world.CheckConservation();
        ASSERT_TRUE(fault.empty()) << world.Report(step, fault);
    }
    // A run in which nobody ever left, came back or was transferred would prove nothing.
    const Coverage& c = world.Counts();
    EXPECT_GT(c.crewVesselsCreated, 0) << world.Report(config.steps, "  no member ever left by EVA or ejection\n");
    EXPECT_GT(c.transfersCreated, 0) << world.Report(config.steps, "  no member was ever transferred\n");
    EXPECT_GT(c.crewVesselsTakenAboard, 0) << world.Report(config.steps, "  no crew vessel was ever taken aboard\n");
    EXPECT_GT(c.reloads, 0) << world.Report(config.steps, "  the scenario was never saved and reloaded\n");
    EXPECT_GT(c.reloadsWithTransfersWaiting, 0)
        << world.Report(config.steps, "  no reload ever had two transfers waiting\n");
    if (config.onGround) {
        EXPECT_GT(c.deadMembersMoved, 0) << world.Report(config.steps, "  no member killed aboard ever left\n");
    }
}

std::string RunName(const ::testing::TestParamInfo<RunConfig>& info) {
    return std::string(info.param.onGround ? "Landed" : "Space") + (info.param.fillerCraft > 0 ? "Crowded" : "") +
           (info.param.keptLines > 0 ? "KeptLines" : "") + "Seed" + std::to_string(info.param.seed);
}

// Each seed runs as its own CTest test (its own process), so the module-wide
// airlock port table starts empty for each; run together in one process they
// still stay below its 100 ports.
INSTANTIATE_TEST_SUITE_P(Seeds, CrewConservation,
                         ::testing::Values(RunConfig{11, false, 250, 6}, RunConfig{31, false, 250, 6},
                                           RunConfig{37, false, 250, 6}, RunConfig{58, true, 250, 6},
                                           RunConfig{91, false, 300, 8}, RunConfig{104, true, 300, 8},
                                           // 98 crewless craft first: the third crewed craft gets no port.
                                           RunConfig{71, false, 150, 3, 98},
                                           // 5,000 crew lines beyond the first craft's seats.
                                           RunConfig{83, true, 150, 4, 0, 5000}),
                         RunName);

}  // namespace
}  // namespace conservation

// Crew is conserved: whatever the pilots do with EVAs, ejections, walks back
// into an airlock, transfers between docked craft, door toggles, docking and
// saving and reloading, every member is always in exactly one place with the
// same name, age and weight, and every craft carries exactly its crew's weight.
#include <gtest/gtest.h>

#include <string>

#include "CrewWorld.h"

namespace conservation {
namespace {

class CrewConservation : public ::testing::TestWithParam<RunConfig> {};

TEST_P(CrewConservation, EveryMemberIsInExactlyOnePlace) {
    const RunConfig& config = GetParam();
    CrewWorld world(config);
    std::string error;
    ASSERT_TRUE(world.Start(error)) << error;
    std::string fault = world.CheckConservation();
    ASSERT_EQ(fault, "") << world.Report(0, fault);
    for (int step = 1; step <= config.steps; ++step) {
        world.Step(step);
        fault = world.CheckConservation();
        ASSERT_EQ(fault, "") << world.Report(step, fault);
    }
    // A run in which nobody ever left or came back would prove nothing.
    const Coverage& c = world.Counts();
    printf("COUNTS eva %d transfers %d aboard %d reloads %d docks %d\n%s", c.crewVesselsCreated, c.transfersCreated, c.crewVesselsTakenAboard, c.reloads, c.docks, getenv("VERBOSE") ? world.Report(0, "").c_str() : "");
    EXPECT_GT(c.crewVesselsCreated, 0) << world.Report(config.steps, "  no member ever left by EVA or ejection\n");
    EXPECT_GT(c.crewVesselsTakenAboard, 0) << world.Report(config.steps, "  no crew vessel was ever taken aboard\n");
    EXPECT_GT(c.reloads, 0) << world.Report(config.steps, "  the scenario was never saved and reloaded\n");
}

std::vector<RunConfig> Many() { std::vector<RunConfig> v; for (uint32_t i = 100; i < 400; ++i) v.push_back(RunConfig{i, i % 3 == 0, 250, 6}); return v; }
std::string RunName(const ::testing::TestParamInfo<RunConfig>& info) {
    return std::string(info.param.onGround ? "Landed" : "Space") + "Seed" + std::to_string(info.param.seed);
}

// Each seed runs as its own CTest test (its own process), so the module-wide
// airlock port table starts empty for each; run together in one process they
// still stay below its 100 ports.
INSTANTIATE_TEST_SUITE_P(Seeds, CrewConservation,
                         ::testing::ValuesIn(Many()),
                         RunName);

}  // namespace
}  // namespace conservation

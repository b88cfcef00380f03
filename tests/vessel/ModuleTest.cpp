// Entry points and the load-time glue of the built module.
#include "ModuleLoader.h"
#include "VesselFixture.h"

namespace {

TEST(ModuleEntry, DateAndVersion) {
    sim::Simulation s{sim::Options()};
    EXPECT_STREQ(ModuleDate(), "Jul 24 2014");
    // The version is asked of the host once per module; earlier tests of
    // this process may already have asked.
    const int callsBefore = s.Date2IntCalls();
    const int first = GetModuleVersion();
    const int second = GetModuleVersion();
    EXPECT_EQ(first, second);
    EXPECT_LE(s.Date2IntCalls() - callsBefore, 1);
    const int callsAfter = s.Date2IntCalls();
    EXPECT_EQ(GetModuleVersion(), first);
    EXPECT_EQ(s.Date2IntCalls(), callsAfter);
    EXPECT_EQ(first, Date2Int("Aug 30 2010"));
}

TEST_F(VesselTest, TwoVesselsKeepSeparateStates) {
    Start("KV1:KORVAN3\nEND\nKV2:KORVAN3\nEND\n");
    Vessel("KV1").gearState = 3;
    Steps(4);
    EXPECT_GT(Vessel("KV1").gearPosition, 0.0);
    EXPECT_EQ(Vessel("KV2").gearPosition, 0.0);
    EXPECT_EQ(Vessel("KV2").gearState, 0);
}

// The built module loaded as the host loads it: its glue hands its own
// handle to InitLib, and closing the host unloads it.
TEST_F(VesselTest, TheLoadedModuleIntroducesItselfAndUnloadsWithTheHost) {
    const std::string path = std::string(KORVAN_TEST_MODULES_DIR) + "/KORVAN3" + platform::kModuleSuffix;
    sim::Options options;
    options.modulesDir = KORVAN_TEST_MODULES_DIR;
    sim.reset();
    sim = std::make_unique<sim::Simulation>(options);
    sim::Error err;
    ASSERT_TRUE(sim->Spawn("KV9", "KORVAN3", sim::Vec3{0, 100, 0}, err)) << err.message;
    sim::World* world = sim::CurrentWorld();
    ASSERT_EQ(world->modules.size(), 1u);
    void* handle = platform::LoadedModule(path.c_str());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(world->modules[0]->instance, handle);
    EXPECT_EQ(world->initLibCalls, 1);
    ASSERT_TRUE(sim->SetFocus("KV9", err)) << err.message;
    sim->Step();
    EXPECT_EQ(sim->LastHudText(), "Welcome aboard ! E=EVA 1,2=select UMmu D=Open/Close airlock S=info M=add crew");
    sim.reset();
    EXPECT_EQ(platform::LoadedModule(path.c_str()), nullptr);
}

}  // namespace

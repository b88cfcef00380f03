// A host Simulation with the KORVAN3 class linked in, run in a fresh
// simulator folder (crew add-on installed) that is the working folder for
// the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>

#include "korvan/Simulation.h"
#include "Korvan3.h"
#include "ModuleEntry.h"
#include "TempFolder.h"
#include "world/World.h"

class VesselTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace("korvan-vessel");
        sim::Error err;
        ASSERT_TRUE(sim::PrepareDefaultRoot(folder_->Path(), err)) << err.message;
    }

    void TearDown() override {
        sim.reset();
        folder_.reset();
    }

    // Starts a simulation with the given ships (the lines between
    // BEGIN_SHIPS and END_SHIPS) and world settings.
    void Start(const std::string& ships, sim::Options options = sim::Options(), const std::string& world = "GRAVITY 0\n") {
        LoadText(world + "BEGIN_SHIPS\n" + ships + "END_SHIPS\n", options);
    }

    // A new simulation with the KORVAN3 class, loading a whole scenario text.
    // The previous one ends first: the host serves one world at a time.
    void LoadText(const std::string& text, sim::Options options = sim::Options()) {
        sim.reset();
        sim = std::make_unique<sim::Simulation>(options);
        sim->RegisterClass("KORVAN3", ovcInit, ovcExit);
        sim::Error err;
        ASSERT_TRUE(sim->LoadScenarioText(text, "test.scn", err)) << err.message;
    }

    // One KORVAN3 vessel KV1 in free space, with extra scenario lines.
    void StartOne(const std::string& lines = "", sim::Options options = sim::Options()) {
        Start("KV1:KORVAN3\n  STATUS Flying\n  RPOS 0 100 0\n" + lines + "END\n", options);
    }

    static KORVAN3& Vessel(const char* name = "KV1") {
        VESSEL* v = oapiGetVesselInterface(oapiGetObjectByName(name));
        EXPECT_NE(v, nullptr) << "no vessel " << name;
        return *static_cast<KORVAN3*>(v);
    }

    static sim::VesselRec& Record(const char* name = "KV1") {
        sim::VesselRec* rec = sim::CurrentWorld()->FindByName(name);
        EXPECT_NE(rec, nullptr) << "no vessel " << name;
        return *rec;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) sim->Step();
    }

    // Presses a key on the focus vessel; returns the key-down result.
    int Press(int key, std::initializer_list<int> modifiers = {}) {
        int result = -1;
        sim::Error err;
        EXPECT_TRUE(sim->PressKey(key, modifiers, result, err)) << err.message;
        return result;
    }

    std::unique_ptr<sim::Simulation> sim;

private:
    std::optional<TempFolder> folder_;
};

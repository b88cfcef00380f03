// Shared pieces of the host's unit tests: a temporary working folder, a way
// to register a test vessel class, and access to a vessel's interface.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "korvan/Simulation.h"
#include "TempFolder.h"

template <class T>
VESSEL* InitVessel(OBJHANDLE h, int fmodel) {
    return new T(h, fmodel);
}
inline void ExitVessel(VESSEL* v) { delete v; }

template <class T>
void Register(sim::Simulation& s, const std::string& className) {
    s.RegisterClass(className, InitVessel<T>, ExitVessel);
}

inline VESSEL* Iface(const char* name) { return oapiGetVesselInterface(oapiGetVesselByName(name)); }

// A simulation in a temporary folder with a fixed step and no gravity unless
// a test sets it.
class SimTest : public ::testing::Test {
protected:
    SimTest() {
        sim::Options o;
        o.dt = 0.1;
        sim_ = std::make_unique<sim::Simulation>(o);
        sim_->SetGravity(0);
    }
    sim::Simulation& S() { return *sim_; }
    void Spawn(const std::string& name, const std::string& cls, double x = 0, double y = 100, double z = 0) {
        sim::Error err;
        ASSERT_TRUE(sim_->Spawn(name, cls, sim::Vec3{x, y, z}, err)) << err.message;
    }
    sim::VesselInfo Info(const std::string& name) {
        sim::VesselInfo info;
        EXPECT_TRUE(sim_->Info(name, info)) << name;
        return info;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) sim_->Step();
    }

    TempFolder folder_;
    std::unique_ptr<sim::Simulation> sim_;
};

// Shared pieces of the host's unit tests: a temporary working folder, a way
// to register a test vessel class, and access to a vessel's interface.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Simulation.h"

// A fresh folder made the working folder for the test's life, then removed.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/korvan-sim-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        path_ = made;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

    static void MakeFile(const std::string& relative, const std::string& content) {
        const std::filesystem::path p(relative);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

private:
    std::string path_;
    std::filesystem::path previous_;
};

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
        sim::Vec3 p;
        p.x = x;
        p.y = y;
        p.z = z;
        ASSERT_TRUE(sim_->Spawn(name, cls, p, err)) << err.message;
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

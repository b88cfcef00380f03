/*
 * Runs the crew code inside a simulated host. The simulation makes and destroys the test craft
 * through CraftInit and CraftExit; class set-up configures the crew, the scenario callbacks save
 * and load it, and the callback after each step records arrivals, debug lines and system times for
 * the tests to read. CrewWorld resets the module's shared data before it builds a folder and a
 * simulation, and its helpers look vessels up by name in the current simulation.
 */
#include "CrewFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CrewModuleReset.h"

namespace {

VESSEL* CraftInit(OBJHANDLE hVessel, int flightModel) { return new CrewCraft(hVessel, flightModel); }
void CraftExit(VESSEL* vessel) { delete vessel; }

sim::Options FixtureOptions() {
    sim::Options options;
    // A sixteenth of a second is exact in binary, so 16 steps add up to one second without
    // rounding.
    options.dt = 0.0625;
    return options;
}

}  // namespace

CrewCraft::CrewCraft(OBJHANDLE hVessel, int flightModel) : VESSEL3(hVessel, flightModel), crew() {}

CrewCraft::~CrewCraft() { crew.ReleaseCrew(); }

void CrewCraft::clbkSetClassCaps(FILEHANDLE) {
    SetEmptyMass(kCraftEmptyMass);
    setupSysTime = oapiGetSysTime();
    initResult = crew.InitCrew(GetHandle());
    // After the first argument come pairs of limits for x, y and z. The EVA position set next lies
    // inside this box, so a member who leaves can be taken back without moving.
    crew.DefineAirlock(1, -1.0f, 1.0f, -1.0f, 3.0f, -2.0f, 4.0f);
    crew.SetEvaPlacement(0.0, 0.0585, 3.0, 0.0, 0.0, 0.0);
    crew.SetMaxCrew(5);
}

void CrewCraft::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
    crew.WriteCrewScenario(scn);
}

void CrewCraft::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
        // The crew manager sees each line first and answers 1 for its own; the host's parser gets
        // the others.
        if (crew.ReadCrewScenarioLine(line) == 1) continue;
        ParseScenarioLineEx(line, status);
    }
}

void CrewCraft::clbkPostStep(double, double, double) {
    const int arrival = crew.ProcessArrivals();
    if (arrival != 0) arrivals.push_back(arrival);
    crew.ShowInstallWarnings("KORVAN3UMmu");
    debugLines.push_back(oapiDebugString());
    sysTimes.push_back(oapiGetSysTime());
}

void CrewWorld::SetUp() {
    ResetCrewModule();
    folder_.emplace("korvan-crew");
    sim::Error err;
    ASSERT_TRUE(sim::PrepareDefaultRoot(folder_->Path(), err)) << err.message;
    sim_ = std::make_unique<sim::Simulation>(FixtureOptions());
    sim_->RegisterClass("CrewCraft", CraftInit, CraftExit);
}

void CrewWorld::TearDown() {
    sim_.reset();
    folder_.reset();
}

void CrewWorld::LoadAgain(const std::string& scenario, bool freshModule) {
    // Ended first, because the assignment below would otherwise build the new simulation while the
    // old one still lived. The module reset falls between the two, when neither has a craft using
    // that data.
    sim_.reset();
    if (freshModule) ResetCrewModule();
    sim_ = std::make_unique<sim::Simulation>(FixtureOptions());
    sim_->RegisterClass("CrewCraft", CraftInit, CraftExit);
    sim::Error err;
    ASSERT_TRUE(sim_->LoadScenarioText(scenario, "reloaded", err)) << err.message;
}

OBJHANDLE CrewWorld::Spawn(const std::string& name, const std::string& className, double x, double y, double z) {
    sim::Error err;
    EXPECT_TRUE(sim_->Spawn(name, className, sim::Vec3{x, y, z}, err)) << err.message;
    return oapiGetVesselByName(name.c_str());
}

VESSEL& CrewWorld::Vessel(const std::string& name) {
    VESSEL* vessel = oapiGetVesselInterface(oapiGetVesselByName(name.c_str()));
    if (vessel == nullptr) {
        ADD_FAILURE() << "no vessel " << name;
        // The function returns a reference, which cannot stand for a missing vessel, so the test
        // program ends here.
        std::abort();
    }
    return *vessel;
}

CrewCraft& CrewWorld::Craft(const std::string& name) {
    VESSEL& vessel = Vessel(name);
    if (std::string(vessel.GetClassNameA()) != "CrewCraft") {
        ADD_FAILURE() << name << " is not a CrewCraft";
        std::abort();
    }
    return static_cast<CrewCraft&>(vessel);
}

void CrewWorld::Steps(int n) {
    for (int i = 0; i < n; ++i) sim_->Step();
}

// Takes the first point that matches; without one the three outputs keep their old values.
bool CrewWorld::Point(const std::string& vessel, bool toParent, const std::string& id, sim::Vec3& pos,
                      sim::Vec3& dir, sim::Vec3& rot) {
    sim::VesselInfo info;
    if (!sim_->Info(vessel, info)) return false;
    for (const sim::AttachmentInfo& point : info.attachments) {
        if (point.toParent == toParent && point.id == id) {
            pos = point.pos;
            dir = point.dir;
            rot = point.rot;
            return true;
        }
    }
    return false;
}

int CrewWorld::PublishedSeats(const std::string& vessel) {
    sim::Vec3 pos, dir, rot;
    if (!Point(vessel, false, "UMmu", pos, dir, rot)) return -1;
    // The free seats travel as the z value of the point's rotation: five seats with one member
    // aboard give 4.
    return static_cast<int>(rot.z);
}

double CrewWorld::EmptyMass(const std::string& vessel) {
    return oapiGetEmptyMass(oapiGetVesselByName(vessel.c_str()));
}

void CrewWorld::WriteFile(const std::string& path, const std::string& content) {
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

bool CrewWorld::FileExists(const std::string& path) { return std::filesystem::exists(path); }

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string CrewWorld::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void AddMembers(CrewManager& crew, const std::vector<std::string>& names, int weight, const char* functionCode) {
    for (const std::string& name : names) {
        // A failed ASSERT leaves this helper but not the calling test, and the names after it are
        // not added.
        ASSERT_EQ(1, crew.AddCrewMember(name.c_str(), 30, 70, weight, functionCode)) << name;
    }
}

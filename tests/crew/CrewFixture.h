// A small world for crew-layer tests: a Simulation in its own temporary root
// folder (laid out with the crew add-on installed), a vessel class CrewCraft
// that sets its crew up the way the craft does, and helpers to look at what
// the host holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CrewManager.h"
#include "korvan/Simulation.h"
#include "Orbitersdk.h"
#include "TempFolder.h"

// Test craft: empty mass 8000 kg, crew set up like the KORVAN3 set-up (open
// airlock, box -1..1, -1..3, -2..4, EVA position (0, 0.0585, 3), five seats).
// Each frame it processes arrivals and shows the installation warnings.
class CrewCraft : public VESSEL3 {
public:
    CrewCraft(OBJHANDLE hVessel, int flightModel);
    ~CrewCraft() override;
    void clbkSetClassCaps(FILEHANDLE cfg) override;
    void clbkSaveState(FILEHANDLE scn) override;
    void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
    void clbkPostStep(double simt, double simdt, double mjd) override;

    CrewManager crew;
    int initResult = 0;
    std::vector<int> arrivals;     // ProcessArrivals results other than 0, in order
    std::vector<std::string> debugLines;  // debug line after each frame's warnings
    std::vector<double> sysTimes;         // system time of each frame
    double setupSysTime = 0;
};

const double kCraftEmptyMass = 8000.0;  // kg

class CrewWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a vessel (CrewCraft for class "CrewCraft") at a global position.
    OBJHANDLE Spawn(const std::string& name, const std::string& className = "CrewCraft", double x = 0,
                    double y = 1000, double z = 0);
    CrewCraft& Craft(const std::string& name);
    // Ends the simulation and loads a scenario text in a new one, in the same
    // root folder. freshModule: the module's data as a new run of the host
    // finds it; otherwise as the ended session left it.
    void LoadAgain(const std::string& scenario, bool freshModule);
    VESSEL& Vessel(const std::string& name);
    void Steps(int n);

    // The nine values of the vessel's attachment point with that side and id.
    bool Point(const std::string& vessel, bool toParent, const std::string& id, sim::Vec3& pos, sim::Vec3& dir,
               sim::Vec3& rot);
    // The free seats that the craft publishes; -1 without a "UMmu" point.
    int PublishedSeats(const std::string& vessel);
    double EmptyMass(const std::string& vessel);

    // Files relative to the root folder.
    static void WriteFile(const std::string& path, const std::string& content);
    static bool FileExists(const std::string& path);
    static std::string ReadFile(const std::string& path);

    std::optional<TempFolder> folder_;
    std::unique_ptr<sim::Simulation> sim_;
};

// Adds the members "Name" with code, age, pulse 70 and weight.
void AddMembers(CrewManager& crew, const std::vector<std::string>& names, int weight = 70,
                const char* functionCode = "Capt");

// A small world of KORVAN3 craft and their crew, run by the loaded module in
// its own temporary root folder, driven by random pilot actions from a fixed
// seed, with a record of every action so that a failing run can be replayed.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CrewCensus.h"
#include "korvan/Simulation.h"

namespace conservation {

struct RunConfig {
    uint32_t seed = 1;
    bool onGround = false;  // landed craft under gravity, else free space
    int steps = 200;
    int maxReloads = 6;     // each reload creates the craft again (module-wide port table)
    // Crewless craft loaded before the crewed ones, so that crewed craft past
    // the module's 100 airlock ports go without a crew layer.
    int fillerCraft = 0;
    // Crew lines beyond the first craft's seats, kept and written back by it.
    int keptLines = 0;
};

// What the run got the system to do, so that a quiet run cannot pass unseen.
struct Coverage {
    int crewVesselsCreated = 0;
    int transfersCreated = 0;
    int crewVesselsTakenAboard = 0;  // crew and transfer vessels deleted by the craft
    int reloads = 0;
    int docks = 0;
    int recordsRemoved = 0;      // hand-over files removed by hand
    int receiversDeleted = 0;    // receivers deleted with a transfer on its way
    int notReadyLoads = 0;       // reloads without the crew add-on's module file
    int membersAdded = 0;        // through the add-crew input boxes
    int reloadsWithTransfersWaiting = 0;  // two or more transfer vessels waiting at the save
    int deadMembersMoved = 0;    // crew and transfer vessels created for a member killed aboard
};

class CrewWorld {
public:
    explicit CrewWorld(const RunConfig& config);
    ~CrewWorld();
    CrewWorld(const CrewWorld&) = delete;
    CrewWorld& operator=(const CrewWorld&) = delete;

    // Lays out the root, enters it and loads the scenario; false with error.
    bool Start(std::string& error);
    // One random action and the frames after it.
    void Step(int index);
    // "" when every member is in exactly one place with its data intact.
    std::string CheckConservation();
    // Seed, step, fault and the action history, for replaying a failure.
    std::string Report(int step, const std::string& fault) const;
    const Coverage& Counts() const { return coverage_; }

private:
    enum class Action {
        SelectNext, SelectPrevious, Eva, EvaTogether, Eject, Door, WalkBack, MoveAway, DockOrUndock, Run, Reload, Drop,
        RemoveRecord, AddCrew, DoomedTransfer, ReloadWithTransfersWaiting
    };
    enum class Root { kRandom, kSame, kFresh };

    std::string ScenarioText() const;
    void OpenSimulation();
    void OnEvent(const sim::Event& event);
    Action PickAction();
    int Uniform(int lo, int hi);
    double UniformReal(double lo, double hi);
    std::vector<std::string> CrewVesselNames() const;
    // The craft docked to this one, else another one at random.
    const std::string& OtherCraft(const std::string& craft);

    void PressKey(const std::string& craft, int key, const char* keyName);
    void WalkBack();
    void MoveAway();
    void DockOrUndock();
    void Undock();
    void Reload(Root root = Root::kRandom);
    void ReloadWithTransfersWaiting();
    bool ShutTransfer(const std::string& sender, const std::string& receiver);
    int DoorOf(const std::string& craft);
    int TransfersWaiting() const;
    void NoteKilled(const std::string& craft, const std::vector<std::string>& linesBefore);
    std::vector<std::string> KeptCrewLines() const;
    void Drop(const std::string& craft);
    void RemoveRecord();
    void AddCrew(const std::string& craft);
    void DoomedTransfer(const std::string& craft);
    std::vector<std::string> CrewLinesOf(const std::string& craft);
    void RunFrames(int frames);
    void Fail(const std::string& what);

    RunConfig config_;
    std::mt19937 rng_;
    std::string previousDir_;
    std::string rootDir_;
    std::unique_ptr<sim::Simulation> simulation_;
    bool loading_ = false;

    std::vector<std::string> craft_;        // KORVAN3 vessel names
    std::vector<sim::Vec3> homePositions_;  // where each craft rests undocked
    std::string dockedA_, dockedB_;         // the docked pair, if any
    bool addonRemoved_ = false;             // modules/UMmu.dll is away until the next reload
    int doomed_ = 0;                        // receivers created to be deleted
    bool freshRootNext_ = false;            // where the next reload with transfers waiting goes
    std::vector<Member> crew_;              // who must be somewhere
    Origins origins_;
    Coverage coverage_;

    std::vector<std::string> history_;  // one line per step
    std::string harnessError_;           // a host call the test relies on failed
};

}  // namespace conservation

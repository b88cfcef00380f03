// The crew layer's per-vessel object: the roster aboard, the airlock and the
// hand-over of members to crew vessels. Embedded in each vessel object; plain
// data, no heap memory, no virtual operations.
#pragma once

#include "Orbitersdk.h"

#include <cstddef>

const int kMaxRosterSlots = 100;

// Scenario lines the crew layer could not take, kept as read so that they are
// written back unchanged: each entry a kind byte, the value text and its
// terminator, one after the other. However many a scenario holds, all are
// kept: the block lives on the heap and grows by doubling, so it never holds
// more than twice the bytes of the lines kept (at least its first block).
// Nothing is allocated for a craft that keeps no line, and nothing per frame.
struct KeptLines {
    char* text;       // null until the first line is kept
    size_t used;      // bytes of entries
    size_t capacity;  // bytes allocated
};

struct CrewMember {
    char name[40];          // at most 25 characters; letters, digits, spaces
    int age;                // years, 1..140
    int pulse;              // 0..180
    double weight;          // kg, whole number 5..300
    char functionCode[8];   // at most 4 characters, may be empty
};

class CrewManager {
public:
    // Set-up.
    int InitCrew(OBJHANDLE vessel);
    int DefineAirlock(int door, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    int SetEvaPlacement(double px, double py, double pz, double rx, double ry, double rz);
    int SetMaxCrew(int n);
    int SetEvaMesh(const char* mesh);
    int SetAirlockOpen(int state);
    int IsAirlockOpen();

    // Roster.
    int AddCrewMember(const char* name, int age, int pulse, int weight, const char* functionCode);
    int RemoveCrewMember(const char* name);
    int GetCrewCount() const;
    const char* GetNameBySlot(int slot) const;
    int GetAgeBySlot(int slot) const;
    const char* GetFunctionBySlot(int slot) const;
    int SetPulseBySlot(int slot, int pulse);
    // A crash landing: everyone aboard is killed (pulse 0), the members the
    // craft keeps as lines for want of a seat with the rest. Returns the
    // members killed.
    int KillCrewInCrash();
    int GetAgeByName(const char* name) const;
    const char* GetFunctionByName(const char* name) const;
    const char* GetLastLeftName() const;
    const char* GetLastArrivedName() const;
    // Roster slot of the member who last came aboard, -1 before any.
    int GetLastArrivedSlot() const;

    // Leaving and arriving.
    int EvaMember(const char* name);
    int EjectMember(const char* name);
    // The same for the member in a roster slot, whoever else bears its name.
    int EvaMemberInSlot(int slot);
    int EjectMemberInSlot(int slot);
    int ProcessArrivals();

    // Scenario lines: the crew aboard, the crew lines kept, and the records
    // of the transfers this craft sent that still wait for their receiver.
    int WriteCrewScenario(FILEHANDLE scn);
    int ReadCrewScenarioLine(const char* line);

    // The owning vessel goes: frees the kept lines, hands the records of its
    // transfers on to whichever craft saves next, and unbinds its port.
    void ReleaseCrew();

    // Installation warnings on the debug line, once per frame.
    void ShowInstallWarnings(const char* addonName);

    // Leaves the mesh for the given function code in the module-wide evaMeshName.
    void SelectEvaMesh(const char* functionCode);

    // Record, in this order. All zero until InitCrew.
    CrewMember roster[kMaxRosterSlots];
    int setupState;        // bit 1: InitCrew done, bit 2: DefineAirlock done; 3 = ready
    int crewCount;
    int maxCrew;
    double crewMass;       // kg, sum of the weights aboard
    int loadMarker;        // -1 until the first scenario line after InitCrew
    int cachedDoorState;   // 1 open, 0 closed, -1 unknown
    int evaValue;
    char evaMesh[151];
    double evaPosition[3];
    double evaRotation[3];
    double ejectPosition[3];
    double ejectRotation[3];
    double ejectVelocity[3];
    char emptyText[2];
    char lastLeftName[50];
    char lastArrivedName[52];
    OBJHANDLE vesselHandle;
    int portIndex;
    double warningDeadline;  // host system time, s; 0 none, -1 over
    int addonOutdated;

    // Scenario lines the layer could not take (not ready, no free seat,
    // unreadable), kept as read and written back unchanged so that nobody is
    // lost.
    KeptLines keptLines;
    double keptMass;       // kg of the kept members whose weight could be read, in the empty mass
    int lastArrivedSlot;   // roster slot of the member who last came aboard, -1 before any
    unsigned arrivalFrameMark;  // module frame of the last ProcessArrivals (crew::NoteFrame)
};

// Every character other than an ASCII letter or digit becomes a blank, in place.
void SanitizeCrewName(char* text);

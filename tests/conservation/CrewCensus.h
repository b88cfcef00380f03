// Where every crew member is right now, as an outsider sees it: the crew
// lines each craft would save, the crew vessels flying about and the transfer
// vessels on their way with the hand-over record that carries their member.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "korvan/Simulation.h"

namespace conservation {

// A member's identity: what must survive every trip unchanged. The pulse
// changes only in a crash landing, to 0, and stays 0 wherever the member goes.
struct Member {
    std::string function;  // function code, may be empty
    std::string name;      // with blanks, as aboard
    int age = 0;           // years
    int pulse = 0;
    int weight = 0;        // kg

    std::string Key() const;           // compares identities, pulse included
    std::string KeyAnyPulse() const;   // the same without the pulse
    std::string Describe() const;      // e.g. Capt-Jean Luc (age 45, pulse 70, 82 kg)
};

// Where a member was seen: "aboard KA", "crew vessel UMmu_Capt-Ann", ...
struct Sighting {
    Member member;
    std::string place;
    bool aboard = false;  // in a roster (pulse 0 there: killed, not restored at reload)
};

// The member each crew vessel and each transfer vessel was created for, by
// vessel name.
struct Origins {
    std::map<std::string, Member> crewVessels;
    std::map<std::string, Member> transfers;
};

struct Census {
    std::vector<Sighting> sightings;
    std::vector<std::string> faults;  // data that does not hold together
};

// Folder-relative paths of the hand-over files (the module writes them with
// backslashes; the host maps them to these).
extern const char* const kEvaRecordPath;
extern const char* const kTransferRecordPath;

// Empty mass of a KORVAN3 craft without crew, kg.
const double kCraftEmptyMass = 8000.0;

// A "UMMUCREW" member text: Func-Name_With_Underscores-age-pulse-weight.
bool ParseCrewLine(const std::string& text, Member& member);

// The member named in a 104-byte hand-over file; false when the file is
// missing, not exactly one record long or not named "UMmu_...".
bool ReadHandoverRecord(const std::string& path, Member& member);

// The crew-vessel name a member leaves under: UMmu_[Func-]Name_With_Underscores.
std::string CrewVesselName(const Member& member);

// Looks at the whole simulation; needs the working folder to be its root.
Census TakeCensus(sim::Simulation& simulation, const Origins& origins);

// "" when every member of crew is seen exactly once and nobody else is seen;
// otherwise what is wrong, followed by the list of sightings.
std::string CheckConserved(const Census& census, const std::vector<Member>& crew);

}  // namespace conservation

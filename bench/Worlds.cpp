/*
 * Writes scenario texts for worlds of a chosen size, loads them into a simulation and steps it to
 * a steady state. The builders turn the counts of a Mix into ship blocks, on a ground grid or
 * along a circular orbit, with one slot counter shared by the three kinds so that no two vessels
 * get the same place. Load enters the temporary working folder before it makes the simulation, and
 * Settle runs on the loaded result. Failures in setup print a message and end the process with
 * status 2.
 */
#include "Worlds.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

namespace {

const double kSpacing = 60.0;  // m between neighbours: no vessel reaches another's airlock
const int kRowLength = 40;
const int kFullCabin = 5;
const char* const kCrewLines[kFullCabin] = {
    "  UMMUCREW Capt-Ann-30-70-70\n", "  UMMUCREW Sci-Ben-41-66-82\n", "  UMMUCREW Doc-Cleo-36-62-64\n",
    "  UMMUCREW Eng-Dan-45-72-90\n",  "  UMMUCREW Pil-Eve-29-68-58\n",
};
const double kSettleSeconds = 3.5;  // crew vessels show their member point after 3 s

// Slots fill rows of 40 along the first coordinate, and the third counts the rows: slot 41 stands
// at 60, 60. The extra text is pasted in as it is, so each of its lines must bring its own
// newline.
void AddVessel(std::string& text, const std::string& header, int slot, double height, const char* extra) {
    char line[160];
    std::snprintf(line, sizeof line, "%s\n  STATUS Landed\n  RPOS %.1f %.4f %.1f\n", header.c_str(),
                  (slot % kRowLength) * kSpacing, height, (slot / kRowLength) * kSpacing);
    text += line;
    text += extra;
    text += "END\n";
}

// The orbit of OrbitScenario.
const double kEarthGM = 6.67259e-11 * 5.973698968e24;  // m³/s², the host's
const double kOrbitRadius = 6.37101e6 + 400e3;          // m
const double kOrbitInclination = 51.6 * 3.14159265358979323846 / 180;

// Position and velocity are at right angles and the speed is sqrt(GM/r), about 7,673 m/s, which
// makes the orbit circular. The slot's distance along the orbit becomes an angle by dividing by
// the radius, so neighbours follow one another on the same path.
void AddOrbiter(std::string& text, const std::string& header, int slot, const char* extra) {
    const double angle = slot * kSpacing / kOrbitRadius;
    const double speed = std::sqrt(kEarthGM / kOrbitRadius);
    const double c = std::cos(angle), s = std::sin(angle);
    const double si = std::sin(kOrbitInclination), ci = std::cos(kOrbitInclination);
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s\n  STATUS Orbiting Earth\n  RPOS %.3f %.3f %.3f\n  RVEL %.6f %.6f %.6f\n  AROT 0 0 0\n",
                  header.c_str(), kOrbitRadius * c, kOrbitRadius * s * si, kOrbitRadius * s * ci, -speed * s,
                  speed * c * si, speed * c * ci);
    text += line;
    text += extra;
    text += "END\n";
}

}  // namespace

std::string OrbitScenario(const Mix& mix) {
    std::string text = "BEGIN_SHIPS\n";
    std::string crewLines;
    // The second test caps the crew at the five lines there are, whatever crewAboard says.
    for (int i = 0; i < mix.crewAboard && i < kFullCabin; ++i) crewLines += kCrewLines[i];
    int slot = 0;
    for (int i = 0; i < mix.craft; ++i) AddOrbiter(text, "KV" + std::to_string(i) + ":KORVAN3", slot++, crewLines.c_str());
    for (int i = 0; i < mix.crew; ++i)
        AddOrbiter(text, "UMmu_Crew-Member_" + std::to_string(i) + ":UMmu", slot++, "  UMMU_POINT 0\n");
    for (int i = 0; i < mix.plain; ++i) AddOrbiter(text, "P" + std::to_string(i) + ":Plain", slot++, "");
    return text + "END_SHIPS\n";
}

Mix MixOf(int vessels) {
    Mix m;
    if (vessels <= 1) {
        m.craft = vessels;
        return m;
    }
    // The divisions round down and plain vessels take the remainder, so the counts add up to the
    // request: 7 gives 2 craft, 1 crew and 4 plain.
    m.craft = vessels * 3 / 10;
    m.crew = vessels * 2 / 10;
    m.plain = vessels - m.craft - m.crew;
    return m;
}

std::string MixScenario(const Mix& mix) {
    std::string text = "BEGIN_SHIPS\n";
    std::string crewLines;
    for (int i = 0; i < mix.crewAboard && i < kFullCabin; ++i) crewLines += kCrewLines[i];
    int slot = 0;
    for (int i = 0; i < mix.craft; ++i)
        AddVessel(text, "KV" + std::to_string(i) + ":KORVAN3", slot++, 1.2345, crewLines.c_str());
    for (int i = 0; i < mix.crew; ++i)
        AddVessel(text, "UMmu_Crew-Member_" + std::to_string(i) + ":UMmu", slot++, 1.0, "  UMMU_POINT 0\n");
    for (int i = 0; i < mix.plain; ++i) AddVessel(text, "P" + std::to_string(i) + ":Plain", slot++, 0.0, "");
    return text + "END_SHIPS\n";
}

std::string CraftScenario(int craft) {
    Mix m;
    m.craft = craft;
    m.crewAboard = kFullCabin;
    return MixScenario(m);
}

void EnterWorkingFolder() {
    // A non-empty name marks the folder as entered, so later calls return at once.
    static std::string folder;
    if (!folder.empty()) return;
    char pattern[] = "/tmp/korvan-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("korvan-bench: cannot make a working folder");
        std::exit(2);
    }
    folder = pattern;
    sim::Error err;
    if (!sim::PrepareDefaultRoot(folder, err) || chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "korvan-bench: cannot lay out %s: %s\n", folder.c_str(), err.message.c_str());
        std::exit(2);
    }
    // Registered after the static string was set up, so this runs before the string is destroyed
    // and can still read the name.
    std::atexit([] { std::system(("rm -rf '" + folder + "'").c_str()); });
}

std::unique_ptr<sim::Simulation> Load(const std::string& scenario, const sim::Options& options) {
    EnterWorkingFolder();
    auto s = std::make_unique<sim::Simulation>(options);
    sim::Error err;
    if (!s->LoadScenarioText(scenario, "bench.scn", err)) {
        std::fprintf(stderr, "korvan-bench: %s\n", err.message.c_str());
        std::exit(2);
    }
    return s;
}

VESSEL3* VesselObject(const char* name) {
    // The cast also gives null for an object that is not a VESSEL3, so that case ends in the same
    // message.
    VESSEL3* v = dynamic_cast<VESSEL3*>(oapiGetVesselInterface(oapiGetVesselByName(name)));
    if (!v) {
        std::fprintf(stderr, "korvan-bench: no vessel %s\n", name);
        std::exit(2);
    }
    return v;
}

// A world already past 3.5 s takes no step.
void Settle(sim::Simulation& s) {
    while (s.SimTime() < kSettleSeconds) s.Step();
}

}  // namespace bench

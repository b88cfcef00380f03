// The state of a simulation as the viewer and other clients read it: JSON
// with every vessel (flight data, orbit, crew, moving parts), the bodies
// they fly about, the focus, HUD and debug lines, the time and its pacing.
// docs/live-link.md describes the form.
//
// Positions and velocities are in the host's global axes (ecliptic and
// equinox of J2000, left-handed, +y toward ecliptic north), metres and
// metres a second; a vessel's relative to its reference body's centre,
// a body's relative to the Sun's.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvan/BodyFacts.h"
#include "korvan/Simulation.h"
#include "serve/Pacing.h"

namespace app {

// Builds the live states, one after another. What a vessel's saved lines
// give (its crew and its gauges) is costly to read, so it is read again
// only when something the lines show may have changed: when its
// animations, thrust levels or meshes changed, after a command, or
// kRefreshSeconds after it was read (kFocusRefreshSeconds for the focus
// vessel, whose panel shows them).
class LiveState {
public:
    // The whole state of a live simulation, as one JSON text appended to
    // `out` (whose room is used again).
    void Json(sim::Simulation& sim, const Pacing& pacing, std::string& out);
    std::string Json(sim::Simulation& sim, const Pacing& pacing) {
        std::string out;
        Json(sim, pacing, out);
        return out;
    }
    // Something the saved lines show may have changed everywhere (a
    // command ran): the next state reads every vessel's again.
    void LinesMayHaveChanged() { linesChanged_ = true; }

private:
    struct Kept {
        std::vector<double> anim, thrust;
        std::vector<char> meshes;
        std::chrono::steady_clock::time_point read{};
        std::string text;                // ,"parts":[...],"crew":{...}
        std::optional<double> followed;  // the followed animation's position then
        // The vessel's texts as JSON, escaped once: name, class, body.
        std::string name, className, body;
        std::string bodyName, classNamed;  // what they were written from
        bool seen = false;  // in the state being built
    };
    const std::string& PartsAndCrew(sim::Simulation& sim, const sim::VesselInfo& info, Kept& kept, bool focus);

    std::map<std::string, Kept> kept_;
    sim::BodyPlaces bodies_;
    std::vector<std::pair<std::string, std::string>> lines_;
    bool linesChanged_ = false;
};

// The bodies named (and the Sun, which lights them) at the date (MJD, TT):
// name, radius and GM, place, velocity and turning frame (row-major,
// turning to global).
nlohmann::json BodiesJson(sim::BodyPlaces& table, double mjd, const std::set<std::string>& names);

// A gauge as the state gives it: {"name", "label", "position", "text"},
// the name the label's first word in lower case ("gear", "engine", "ffds").
nlohmann::json PartJson(const std::string& label, double position, const std::string& text);

}  // namespace app

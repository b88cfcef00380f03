// The vessels' trajectories in the field's standard files: CCSDS OEM 2.0 in
// KVN form (run --oem) and CZML (run --czml), from the states at every
// traced frame.
//
// The host's global axes are the ecliptic and equinox of J2000, left-handed
// with +y toward ecliptic north. The files take right-handed equatorial
// frames: EME2000 (mean equator and equinox of J2000) about the Earth, ICRF
// about other bodies and in CZML (whose inertial frame is the Earth's
// ICRF). docs/live-link.md describes both files.
#pragma once

#include <string>
#include <vector>

#include "korvan/BodyFacts.h"
#include "korvan/Simulation.h"

namespace app {

// Rotations from the host's global axes (left-handed ecliptic of J2000)
// into the files' frames, row-major: out = M · global.
struct FileFrames {
    double toEme2000[9];
    double toIcrf[9];
};
const FileFrames& TrajectoryFrames();

// A date (MJD, TT) as an ISO 8601 text in TT ("2024-01-01T00:00:00.000000")
// or, converted, in UTC with a Z.
std::string IsoTt(double mjd);
std::string IsoUtc(double mjd);
// The wall clock's date and time now, UTC, as an ISO 8601 text.
std::string UtcNow();

class TrajectoryRecorder {
public:
    // The state of every vessel now, one sample each.
    void Sample(const sim::Simulation& sim);
    bool Empty() const { return vessels_.empty(); }

    // The OEM text: a segment per vessel and reference body, in km and km/s.
    std::string Oem(const std::string& creationDate) const;
    // The CZML document: a packet per vessel with its sampled positions.
    std::string Czml(const std::string& name) const;

private:
    struct State {
        double mjd = 0;
        int body = -1;                 // index of the reference body; -1 the flat world
        double pos[3], vel[3];         // relative to the body's centre, global axes, m and m/s
        double bodyFromEarth[3];       // the body's centre from the Earth's, global axes, m
    };
    struct Vessel {
        std::string name, className;
        std::vector<State> samples;
    };
    std::vector<Vessel> vessels_;
    sim::BodyPlaces bodies_;
    sim::VesselInfo info_;
};

}  // namespace app

// korvan-sim view: a recorded trace (run --trace) shown by the viewer page,
// which asks for the state at the time its slider shows. The states have
// the live form (StateJson.h), built from the trace's rows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <mutex>

#include "korvan/BodyFacts.h"
#include "serve/WebServer.h"

namespace app {

// One row of a trace: a vessel at a frame.
struct TraceSample {
    double t = 0;
    long frame = 0;
    std::string body;  // "" in the flat world
    double pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
    bool ground = false;
    double propellant = 0, emptyMass = 0;
    std::vector<double> anim, thrusterLevels;
    // The flight columns by name ("altitude_m", "lat_deg"...); a column
    // left empty in the trace is absent.
    std::map<std::string, double> flight;
};

struct TraceVessel {
    std::string name, className;
    std::vector<TraceSample> samples;  // in time order
};

struct Trace {
    std::vector<TraceVessel> vessels;  // in the order they first appear
    std::vector<double> times;         // of every frame, in order
};

// Reads a trace as korvan-sim writes it. False with a message naming the
// line for a text that is not one.
bool ReadTraceFile(const std::string& text, const std::string& fileName, Trace& trace, std::string& error);

class ReplaySource : public ViewSource {
public:
    // `mjd`: the date of the trace's time 0, for the bodies' places.
    ReplaySource(Trace trace, std::string fileName, double mjd)
        : trace_(std::move(trace)), fileName_(std::move(fileName)), mjd_(mjd) {}
    std::string Info() override;
    LinkReply State(const std::string& time) override;
    LinkReply Command(const std::string& body) override;
    LinkReply Until(const std::string& body, double wallSeconds) override;
    LinkReply Track(const std::string& vessel) override;
    LiveLink* Live() override { return nullptr; }

private:
    Trace trace_;
    std::string fileName_;
    double mjd_;
    std::mutex bodiesMutex_;  // requests come on several threads
    sim::BodyPlaces bodies_;
};

}  // namespace app

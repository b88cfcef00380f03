// How a live simulation is paced: the cockpit's pause and time accelerations.
#pragma once

namespace app {

// How the simulation is paced, shared by its loop and the link: the same
// pause and time accelerations as the cockpit.
struct Pacing {
    bool paused = false;
    int acceleration = 1;
    double rateReached = 0;  // simulated s per wall s over the last measure; 0 not measured
};

}  // namespace app

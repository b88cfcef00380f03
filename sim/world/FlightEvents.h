// Flight events the motion does not tell itself: lift-off, apoapsis and
// periapsis passed, exit from the air. Each frame compares every vessel's
// state before the frame with its state after the motion.
#pragma once

#include <vector>

namespace sim {

class World;
struct VesselRec;

// What the comparison needs of one vessel before a frame.
struct FlightMark {
    const VesselRec* vessel = nullptr;
    int body = -1;
    bool contact = false;
    bool inAir = false;
    double radialSpeed = 0;  // m/s, away from the body's centre
};

// Every live vessel's mark, taken before the frame's motion; valid until
// the next call.
const std::vector<FlightMark>& TakeFlightMarks(const World& world);

// After the motion: the events of every vessel that was there before, sent
// through the world's event sink. `before` also gives the time the frame
// started (the frame's step is `dt`).
void EmitFlightEvents(World& world, const std::vector<FlightMark>& before, double dt);

}  // namespace sim

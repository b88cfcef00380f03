// The bodies' places for views and files outside the host: its own table.
#include "korvan/BodyFacts.h"

#include <cstring>

#include "world/BodyStates.h"

namespace sim {

struct BodyPlaces::Table {
    BodyTable bodies;
};

BodyPlaces::BodyPlaces() : table_(std::make_unique<Table>()) {}
BodyPlaces::~BodyPlaces() = default;

void BodyPlaces::At(double mjd) { table_->bodies.Update(mjd); }

BodyPlace BodyPlaces::Place(int body) const {
    const BodyState& s = table_->bodies[body];
    BodyPlace p;
    const double pos[3] = {s.pos.x, s.pos.y, s.pos.z}, vel[3] = {s.vel.x, s.vel.y, s.vel.z};
    std::memcpy(p.pos, pos, sizeof p.pos);
    std::memcpy(p.vel, vel, sizeof p.vel);
    std::memcpy(p.rotation, s.rot.data, sizeof p.rotation);
    p.parent = s.parent;
    return p;
}

}  // namespace sim

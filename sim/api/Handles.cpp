// The current world and the table behind vessel handles.
#include "world/HandleTable.h"
#include "world/World.h"

namespace sim {

World* g_currentWorld = nullptr;

World* CurrentWorld() { return g_currentWorld; }
void SetCurrentWorld(World* w) { g_currentWorld = w; }

bool HandleTable::Assign(VesselRec& v) {
    size_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        if (used_ > kSlotMask) return false;
        slot = used_++;
        if (slot == slots_.size()) {
            slots_.resize(slots_.size() * 2);
            mask_ = slots_.size() - 1;
        }
        // Releasing a slot, at the end of a frame, must not allocate.
        free_.reserve(slots_.size());
    }
    // The serial keeps handles unique for the life of the world; above the
    // slot bits it never makes a handle equal to the reference body's.
    v.id = (nextSerial_++ << kSlotBits) | slot;
    slots_[slot].handle = v.id;
    slots_[slot].record = &v;
    return true;
}

void HandleTable::Release(const VesselRec& v) {
    const size_t slot = static_cast<size_t>(v.id & kSlotMask);
    if (slot >= used_ || slots_[slot].handle != v.id) return;
    slots_[slot] = Slot();
    free_.push_back(slot);
}

}  // namespace sim

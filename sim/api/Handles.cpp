// The current world and the table behind vessel handles.
#include "HostModel.h"

namespace sim {

World* g_currentWorld = nullptr;

World* CurrentWorld() { return g_currentWorld; }
void SetCurrentWorld(World* w) { g_currentWorld = w; }

bool World::AssignHandle(VesselRec& v) {
    size_t slot;
    if (!freeHandleSlots.empty()) {
        slot = freeHandleSlots.back();
        freeHandleSlots.pop_back();
    } else {
        if (usedHandleSlots > kHandleSlotMask) return false;
        slot = usedHandleSlots++;
        if (slot == handleSlots.size()) {
            handleSlots.resize(handleSlots.size() * 2);
            handleTableMask = handleSlots.size() - 1;
        }
        // Releasing a slot, at the end of a frame, must not allocate.
        freeHandleSlots.reserve(handleSlots.size());
    }
    // The serial keeps handles unique for the life of the world; above the
    // slot bits it never makes a handle equal to the reference body's.
    v.id = (nextSerial++ << kHandleSlotBits) | slot;
    handleSlots[slot].handle = v.id;
    handleSlots[slot].record = &v;
    return true;
}

void World::ReleaseHandle(const VesselRec& v) {
    const size_t slot = static_cast<size_t>(v.id & kHandleSlotMask);
    if (slot >= usedHandleSlots || handleSlots[slot].handle != v.id) return;
    handleSlots[slot] = HandleSlot();
    freeHandleSlots.push_back(slot);
}

}  // namespace sim

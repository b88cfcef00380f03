// The handles the host gives to modules, and the table behind vessel handles.
//
// Handles given to modules are never raw pointers into host memory:
// - a vessel handle holds the vessel's serial number (never reused) above the
//   index of its slot in the world's handle table (HandleTable): the record is one array
//   step away, and a handle kept after its vessel was deleted finds nothing
//   instead of the vessel that took the slot next;
// - thruster, group, propellant, animation-component and dock handles are the
//   item's index within its vessel plus one;
// - an attachment handle is its index in its list plus one, shifted left by
//   one bit, with the lowest bit set for parent attachment points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "OrbiterAPI.h"

namespace sim {

struct VesselRec;

// Turns an index into a handle and back (see above).
inline void* IndexHandle(size_t index) { return reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1); }
inline bool HandleIndex(const void* h, size_t count, size_t& index) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || v > count) return false;
    index = static_cast<size_t>(v - 1);
    return true;
}

// Vessel handles are at least this; smaller values are the flat world's
// reference and the bodies (world/Bodies.h).
const uintptr_t kFirstVesselId = 256;

// Attachment handles (see above).
inline ATTACHMENTHANDLE AttachmentHandle(bool toParent, size_t index) {
    return reinterpret_cast<ATTACHMENTHANDLE>(((static_cast<uintptr_t>(index) + 1) << 1) | (toParent ? 1u : 0u));
}

// The world's vessel handles: each names a slot of the table and the serial
// of the record it was given to.
class HandleTable {
public:
    // The record behind a handle, also while it waits for destruction; null
    // for a handle of nothing or of a record since released.
    VesselRec* Record(OBJHANDLE h) const {
        // The table's size is a power of two: a slot number beyond it lands
        // on a slot whose full handle differs.
        const uintptr_t value = reinterpret_cast<uintptr_t>(h);
        const Slot& s = slots_[value & mask_];
        return s.handle == value ? s.record : nullptr;
    }
    // Gives a new record its handle (its id) and a slot; false when every
    // slot is taken. Release frees the slot once the object is gone.
    bool Assign(VesselRec& v);
    void Release(const VesselRec& v);

private:
    struct Slot {
        uintptr_t handle = 0;  // 0: free
        VesselRec* record = nullptr;
    };
    static const int kSlotBits = 24;
    static const uintptr_t kSlotMask = (uintptr_t(1) << kSlotBits) - 1;
    static_assert((uintptr_t(1) << kSlotBits) >= kFirstVesselId, "vessel handles above the bodies'");
    static const size_t kFirstSlots = 1024;
    std::vector<Slot> slots_ = std::vector<Slot>(kFirstSlots);
    uintptr_t mask_ = kFirstSlots - 1;  // size - 1
    size_t used_ = 0;                   // slots ever handed out
    std::vector<size_t> free_;
    uintptr_t nextSerial_ = 1;
};

}  // namespace sim

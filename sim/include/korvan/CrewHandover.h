// The 104-byte record that hands a crew member over to a new crew vessel.
// The module writes it (its writer lives with the crew layer) just before it
// creates the vessel; the host's stand-in crew vessel, the runner and the
// tests read what the module wrote. The layout and its decoding are the crew
// layer's own (crew/shared/HandoverLayout.h); this gives the host the
// record's texts as strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "HandoverLayout.h"

namespace sim {

struct HandoverFields {
    std::string name, mesh;  // texts up to their terminator, at most kHandoverTextSize characters
    int32_t age = 0, pulse = 0, value = 0, weight = 0, reserved = 0, ejected = 0;
};

constexpr size_t kHandoverRecordSize = crew::kHandoverRecordSize;  // bytes
constexpr size_t kHandoverTextSize = crew::kHandoverTextSize;      // bytes of the name and of the mesh field

// Decodes one record; false (out untouched) unless size is exactly one record.
bool DecodeHandoverRecord(const unsigned char* data, size_t size, HandoverFields& out);

// Reads a record file by a module-style path ("config\UMmutmp.cfg"; slashes
// work too), mapped as the module maps its own paths. False (out untouched)
// when the file is missing, unreadable or not exactly one record long.
bool ReadHandoverRecordFile(const char* path, HandoverFields& out);

}  // namespace sim

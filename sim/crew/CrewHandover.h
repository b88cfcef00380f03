// The 104-byte record that hands a crew member over to a new crew vessel.
// The module writes it (its writer lives with the crew layer) just before it
// creates the vessel; the host's stand-in crew vessel, the runner and the
// tests all read what the module wrote, so they share this one decoder.
//
// Layout, no padding, integers little-endian int32:
//   0 name[40]   40 mesh[40]   (texts end at their first zero byte, or at
//                               the end of their field)
//   80 age   84 pulse   88 value   92 weight   96 reserved   100 ejected
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

struct HandoverFields {
    std::string name, mesh;  // texts up to their terminator, at most kHandoverTextSize characters
    int32_t age = 0, pulse = 0, value = 0, weight = 0, reserved = 0, ejected = 0;
};

constexpr size_t kHandoverRecordSize = 104;  // bytes
constexpr size_t kHandoverTextSize = 40;     // bytes of the name and of the mesh field

// Decodes one record; false (out untouched) unless size is exactly one record.
bool DecodeHandoverRecord(const unsigned char* data, size_t size, HandoverFields& out);

// Reads a record file by a module-style path ("config\UMmutmp.cfg"; slashes
// work too), mapped as the module maps its own paths. False (out untouched)
// when the file is missing, unreadable or not exactly one record long.
bool ReadHandoverRecordFile(const char* path, HandoverFields& out);

}  // namespace sim

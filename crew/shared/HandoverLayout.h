// The record that hands a member's data to a new crew vessel or to a
// receiving craft: its 104 bytes on disk, integers little-endian, no padding,
// whatever the machine's own layout. The one decoding of the record: the
// crew layer and every reader outside it (the host's stand-in crew vessel,
// the runner, the tests) include this header. Standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace crew {

const int kHandoverRecordSize = 104;  // bytes on disk
const int kHandoverTextSize = 40;     // bytes of each text field, terminator included
const int kHandoverTextMax = 38;      // characters the writers put into a text field

// Byte offsets of the fields in the record.
const int kHandoverNameOffset = 0;
const int kHandoverMeshOffset = 40;
const int kHandoverAgeOffset = 80;
const int kHandoverPulseOffset = 84;
const int kHandoverValueOffset = 88;
const int kHandoverWeightOffset = 92;
const int kHandoverReservedOffset = 96;
const int kHandoverEjectedOffset = 100;

struct HandoverRecord {
    char name[kHandoverTextSize];  // "UMmu_" + member text, blanks kept
    char mesh[kHandoverTextSize];  // mesh of the crew vessel (EVA and ejection only)
    int32_t age;                   // years
    int32_t pulse;
    int32_t value;                 // the sender's evaValue
    int32_t weight;                // kg, cut to a whole number
    int32_t reserved;              // always 0
    int32_t ejected;               // 1 when written by an ejection
};

inline void PutHandoverInt32(unsigned char* at, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    at[0] = static_cast<unsigned char>(u & 0xFFu);
    at[1] = static_cast<unsigned char>((u >> 8) & 0xFFu);
    at[2] = static_cast<unsigned char>((u >> 16) & 0xFFu);
    at[3] = static_cast<unsigned char>((u >> 24) & 0xFFu);
}

inline int32_t GetHandoverInt32(const unsigned char* at) {
    const uint32_t u = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                       (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    return static_cast<int32_t>(u);
}

// Characters of a text field up to its terminator, all 40 when it has none.
inline size_t HandoverTextLength(const unsigned char* field) {
    size_t n = 0;
    while (n < static_cast<size_t>(kHandoverTextSize) && field[n] != 0) ++n;
    return n;
}

// Lays the record out in its 104 file bytes.
inline void EncodeHandoverRecord(const HandoverRecord& record, unsigned char bytes[kHandoverRecordSize]) {
    memcpy(bytes + kHandoverNameOffset, record.name, kHandoverTextSize);
    memcpy(bytes + kHandoverMeshOffset, record.mesh, kHandoverTextSize);
    PutHandoverInt32(bytes + kHandoverAgeOffset, record.age);
    PutHandoverInt32(bytes + kHandoverPulseOffset, record.pulse);
    PutHandoverInt32(bytes + kHandoverValueOffset, record.value);
    PutHandoverInt32(bytes + kHandoverWeightOffset, record.weight);
    PutHandoverInt32(bytes + kHandoverReservedOffset, record.reserved);
    PutHandoverInt32(bytes + kHandoverEjectedOffset, record.ejected);
}

// Reads 104 record bytes; the text fields are terminated within their 40
// bytes even when the bytes were not (a text that fills its field loses its
// last character).
inline void DecodeHandoverRecord(const unsigned char bytes[kHandoverRecordSize], HandoverRecord& record) {
    memcpy(record.name, bytes + kHandoverNameOffset, kHandoverTextSize);
    memcpy(record.mesh, bytes + kHandoverMeshOffset, kHandoverTextSize);
    record.name[kHandoverTextSize - 1] = '\0';
    record.mesh[kHandoverTextSize - 1] = '\0';
    record.age = GetHandoverInt32(bytes + kHandoverAgeOffset);
    record.pulse = GetHandoverInt32(bytes + kHandoverPulseOffset);
    record.value = GetHandoverInt32(bytes + kHandoverValueOffset);
    record.weight = GetHandoverInt32(bytes + kHandoverWeightOffset);
    record.reserved = GetHandoverInt32(bytes + kHandoverReservedOffset);
    record.ejected = GetHandoverInt32(bytes + kHandoverEjectedOffset);
}

// A hand-over file holds exactly one record: a shorter or a longer file is
// not one (a longer one was written by something else, and its first bytes
// need not be a member). Reads the open file's bytes; false when they are
// not one whole record.
inline bool ReadHandoverBytes(FILE* file, unsigned char (&bytes)[kHandoverRecordSize]) {
    if (file == nullptr) return false;
    if (fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    unsigned char more;
    return fread(&more, 1, 1, file) == 0;
}

}  // namespace crew

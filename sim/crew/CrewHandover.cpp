#include "CrewHandover.h"

#include <cstdio>

#include "Platform.h"

namespace sim {

namespace {

// Byte offsets of the fields.
constexpr size_t kNameOffset = 0, kMeshOffset = 40;
constexpr size_t kAgeOffset = 80, kPulseOffset = 84, kValueOffset = 88, kWeightOffset = 92, kReservedOffset = 96,
                 kEjectedOffset = 100;

int32_t ReadInt32(const unsigned char* p) {
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(u);
}

std::string ReadText(const unsigned char* p) {
    size_t n = 0;
    while (n < kHandoverTextSize && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

bool DecodeHandoverRecord(const unsigned char* data, size_t size, HandoverFields& out) {
    if (data == nullptr || size != kHandoverRecordSize) return false;
    out.name = ReadText(data + kNameOffset);
    out.mesh = ReadText(data + kMeshOffset);
    out.age = ReadInt32(data + kAgeOffset);
    out.pulse = ReadInt32(data + kPulseOffset);
    out.value = ReadInt32(data + kValueOffset);
    out.weight = ReadInt32(data + kWeightOffset);
    out.reserved = ReadInt32(data + kReservedOffset);
    out.ejected = ReadInt32(data + kEjectedOffset);
    return true;
}

bool ReadHandoverRecordFile(const char* path, HandoverFields& out) {
    FILE* file = platform::OpenFile(path, "rb");
    if (file == nullptr) return false;
    // One byte more than a record, so that a longer file is told apart.
    unsigned char bytes[kHandoverRecordSize + 1];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return DecodeHandoverRecord(bytes, got, out);
}

}  // namespace sim

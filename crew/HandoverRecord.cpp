#include "HandoverRecord.h"

#include <cstdio>
#include <cstring>

#include "Platform.h"

namespace crew {

const char* const kEvaHandoverFile = "config\\UMmutmp.cfg";
const char* const kTransferHandoverFile = "config\\UMmutmpT.cfg";

namespace {

// Byte offsets of the fields in the file.
const int kNameOffset = 0;
const int kMeshOffset = 40;
const int kAgeOffset = 80;
const int kPulseOffset = 84;
const int kValueOffset = 88;
const int kWeightOffset = 92;
const int kReservedOffset = 96;
const int kEjectedOffset = 100;

void PutInt32(unsigned char* at, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    at[0] = static_cast<unsigned char>(u & 0xFFu);
    at[1] = static_cast<unsigned char>((u >> 8) & 0xFFu);
    at[2] = static_cast<unsigned char>((u >> 16) & 0xFFu);
    at[3] = static_cast<unsigned char>((u >> 24) & 0xFFu);
}

int32_t GetInt32(const unsigned char* at) {
    const uint32_t u = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                       (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    return static_cast<int32_t>(u);
}

}  // namespace

void EncodeHandoverRecord(const HandoverRecord& record, unsigned char bytes[kHandoverRecordSize]) {
    memcpy(bytes + kNameOffset, record.name, kHandoverTextSize);
    memcpy(bytes + kMeshOffset, record.mesh, kHandoverTextSize);
    PutInt32(bytes + kAgeOffset, record.age);
    PutInt32(bytes + kPulseOffset, record.pulse);
    PutInt32(bytes + kValueOffset, record.value);
    PutInt32(bytes + kWeightOffset, record.weight);
    PutInt32(bytes + kReservedOffset, record.reserved);
    PutInt32(bytes + kEjectedOffset, record.ejected);
}

void DecodeHandoverRecord(const unsigned char bytes[kHandoverRecordSize], HandoverRecord& record) {
    memcpy(record.name, bytes + kNameOffset, kHandoverTextSize);
    memcpy(record.mesh, bytes + kMeshOffset, kHandoverTextSize);
    record.name[kHandoverTextSize - 1] = '\0';
    record.mesh[kHandoverTextSize - 1] = '\0';
    record.age = GetInt32(bytes + kAgeOffset);
    record.pulse = GetInt32(bytes + kPulseOffset);
    record.value = GetInt32(bytes + kValueOffset);
    record.weight = GetInt32(bytes + kWeightOffset);
    record.reserved = GetInt32(bytes + kReservedOffset);
    record.ejected = GetInt32(bytes + kEjectedOffset);
}

bool WriteHandoverFile(const char* path, const HandoverRecord& record) {
    unsigned char bytes[kHandoverRecordSize];
    EncodeHandoverRecord(record, bytes);
    FILE* file = platform::OpenFile(path, "wb");
    if (file == nullptr) return false;
    const bool written = fwrite(bytes, kHandoverRecordSize, 1, file) == 1;
    const bool closed = fclose(file) == 0;
    return written && closed;
}

bool ReadHandoverFile(const char* path, HandoverRecord& record) {
    FILE* file = platform::OpenFile(path, "rb");
    if (file == nullptr) return false;
    unsigned char bytes[kHandoverRecordSize];
    const bool whole = fread(bytes, kHandoverRecordSize, 1, file) == 1;
    fclose(file);
    if (whole) DecodeHandoverRecord(bytes, record);
    return whole;
}

}  // namespace crew

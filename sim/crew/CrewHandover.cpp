/*
 * Turns the raw bytes of one crew record into HandoverFields. The file reader opens the path
 * through the platform layer, collects the bytes and passes them to the decoder. The decoder takes
 * the numbers from the crew layer's record but cuts the two texts straight from the bytes.
 */
#include "korvan/CrewHandover.h"

#include <cstdio>

#include "Platform.h"

namespace sim {

namespace {

// A text field as the bytes have it: up to its terminator, or all 40 bytes.
std::string ReadText(const unsigned char* field) {
    return std::string(reinterpret_cast<const char*>(field), crew::HandoverTextLength(field));
}

}  // namespace

bool DecodeHandoverRecord(const unsigned char* data, size_t size, HandoverFields& out) {
    if (data == nullptr || size != kHandoverRecordSize) return false;
    crew::HandoverRecord record;
    crew::DecodeHandoverRecord(data, record);
    out.name = ReadText(data + crew::kHandoverNameOffset);
    out.mesh = ReadText(data + crew::kHandoverMeshOffset);
    out.age = record.age;
    out.pulse = record.pulse;
    out.value = record.value;
    out.weight = record.weight;
    out.reserved = record.reserved;
    out.ejected = record.ejected;
    return true;
}

bool ReadHandoverRecordFile(const char* path, HandoverFields& out) {
    FILE* file = platform::OpenFile(path, "rb");
    if (file == nullptr) return false;
    unsigned char bytes[kHandoverRecordSize];
    const bool whole = crew::ReadHandoverBytes(file, bytes);
    std::fclose(file);
    // The order matters: after an incomplete read the bytes may be partly unset, so they are not
    // decoded.
    return whole && DecodeHandoverRecord(bytes, sizeof bytes, out);
}

}  // namespace sim

// The record that hands a member's data to a new crew vessel or to a
// receiving craft, through the files "config\UMmutmp.cfg" (EVA, ejection) and
// "config\UMmutmpT.cfg" (transfer). On disk: 104 bytes, integers
// little-endian, no padding, whatever the machine's own layout.
#pragma once

#include <cstdint>

namespace crew {

const int kHandoverRecordSize = 104;  // bytes on disk
const int kHandoverTextSize = 40;     // bytes of each text field, terminator included
const int kHandoverTextMax = 38;      // characters the writers put into a text field

extern const char* const kEvaHandoverFile;
extern const char* const kTransferHandoverFile;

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

// Lays the record out in its 104 file bytes.
void EncodeHandoverRecord(const HandoverRecord& record, unsigned char bytes[kHandoverRecordSize]);
// Reads 104 file bytes into a record; the text fields are terminated within
// their 40 bytes even when the bytes were not.
void DecodeHandoverRecord(const unsigned char bytes[kHandoverRecordSize], HandoverRecord& record);

// Writes the record to a handover file (mode "wb", one write). False when the
// file cannot be opened or the 104 bytes do not all reach it.
bool WriteHandoverFile(const char* path, const HandoverRecord& record);
// Reads one whole record. False when the file is missing or shorter.
bool ReadHandoverFile(const char* path, HandoverRecord& record);

}  // namespace crew

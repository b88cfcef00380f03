/*
 * Moves one fixed-size record between memory and a file, encoding it to bytes before the write and
 * decoding it after the read.
 */
#include "HandoverRecord.h"

#include <cstdio>

#include "Platform.h"

namespace crew {

const char* const kEvaHandoverFile = "config\\UMmutmp.cfg";
const char* const kTransferHandoverFile = "config\\UMmutmpT.cfg";

bool WriteHandoverFile(const char* path, const HandoverRecord& record) {
    unsigned char bytes[kHandoverRecordSize];
    EncodeHandoverRecord(record, bytes);
    FILE* file = platform::OpenFile(path, "wb");
    if (file == nullptr) return false;
    const bool written = fwrite(bytes, kHandoverRecordSize, 1, file) == 1;
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    const bool closed = fclose(file) == 0;
    return written && closed;
}

bool ReadHandoverFile(const char* path, HandoverRecord& record) {
    FILE* file = platform::OpenFile(path, "rb");
    if (file == nullptr) return false;
    unsigned char bytes[kHandoverRecordSize];
    const bool whole = ReadHandoverBytes(file, bytes);
    fclose(file);
    // A file of the wrong length leaves the caller's record untouched.
    if (whole) DecodeHandoverRecord(bytes, record);
    return whole;
}

}  // namespace crew

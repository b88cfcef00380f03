// The hand-over files that carry the record (HandoverLayout.h) to a new crew
// vessel or to a receiving craft: "config\UMmutmp.cfg" (EVA, ejection) and
// "config\UMmutmpT.cfg" (transfer), each holding exactly one record.
#pragma once

#include "shared/HandoverLayout.h"

namespace crew {

extern const char* const kEvaHandoverFile;
extern const char* const kTransferHandoverFile;

// Writes the record to a handover file (mode "wb", one write). False when the
// file cannot be opened or the 104 bytes do not all reach it.
bool WriteHandoverFile(const char* path, const HandoverRecord& record);
// Reads the one record of a hand-over file. False when the file is missing
// or not exactly one record long.
bool ReadHandoverFile(const char* path, HandoverRecord& record);

}  // namespace crew

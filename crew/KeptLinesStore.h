// Keeping scenario lines that the crew layer could not take (KeptLines).
#pragma once

#include <cstddef>

#include "CrewManager.h"

namespace crew {

// Appends one line's value text (length bytes) with its kind; false when no
// memory is left for it, with the lines kept so far unchanged.
bool KeepLine(KeptLines& kept, char kind, const char* text, size_t length);
// The kept line at offset `at` and its kind, moving `at` to the next one;
// null after the last.
const char* NextKeptLine(const KeptLines& kept, size_t& at, char& kind);
// Drops every line and keeps the block for the next ones.
void ForgetKeptLines(KeptLines& kept);
// Drops every line and frees the block.
void FreeKeptLines(KeptLines& kept);

}  // namespace crew

// The scenario lines a crew layer keeps unread (KeptLines in CrewManager.h):
// one heap block per craft, grown by doubling and freed with the craft.
#include "KeptLinesStore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace crew {
namespace {

const size_t kFirstBlock = 4096;  // bytes: some fifty crew lines

}  // namespace

bool KeepLine(KeptLines& kept, char kind, const char* text, size_t length) {
    // An entry: kind, text, terminator.
    if (length > SIZE_MAX - 2 - kept.used) return false;
    const size_t needed = kept.used + length + 2;
    if (needed > kept.capacity) {
        size_t capacity = kept.capacity > 0 ? kept.capacity : kFirstBlock;
        while (capacity < needed) {
            if (capacity > SIZE_MAX / 2) {
                capacity = needed;
                break;
            }
            capacity *= 2;
        }
        char* grown = static_cast<char*>(realloc(kept.text, capacity));
        if (grown == nullptr) return false;  // the block kept so far stays as it was
        kept.text = grown;
        kept.capacity = capacity;
    }
    kept.text[kept.used] = kind;
    memcpy(kept.text + kept.used + 1, text, length);
    kept.text[kept.used + 1 + length] = '\0';
    kept.used = needed;
    return true;
}

const char* NextKeptLine(const KeptLines& kept, size_t& at, char& kind) {
    if (kept.text == nullptr || at >= kept.used) return nullptr;
    kind = kept.text[at];
    const char* text = kept.text + at + 1;
    at += 2 + strlen(text);
    return text;
}

void ForgetKeptLines(KeptLines& kept) { kept.used = 0; }

void FreeKeptLines(KeptLines& kept) {
    free(kept.text);
    kept.text = nullptr;
    kept.used = 0;
    kept.capacity = 0;
}

}  // namespace crew

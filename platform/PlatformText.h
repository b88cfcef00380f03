// Letter-case-blind comparisons that both platforms' file names need (ASCII
// only: the module's own names are ASCII, and other bytes compare as they are).
#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualsIgnoringAsciiCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

inline bool EndsWithIgnoringAsciiCase(const char* name, const char* suffix) {
    const size_t len = strlen(name);
    const size_t suffixLen = strlen(suffix);
    return len >= suffixLen && EqualsIgnoringAsciiCase(name + len - suffixLen, suffix, suffixLen);
}

}  // namespace platform

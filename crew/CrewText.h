// Text helpers of the crew layer. Names and codes are 8-bit texts compared
// ignoring ASCII letter case only: bytes above 127 are neither letters nor
// digits and compare as they are.
#pragma once

#include <cstddef>

namespace crew {

bool IsAsciiLetterOrDigit(char c);
// True when both texts are equal ignoring ASCII letter case; null equals nothing.
bool EqualsIgnoringCase(const char* a, const char* b);
// True when text begins with the prefix (a text constant), letter case
// included; null begins with nothing. Inline and of a known length: the
// arrival scans ask it of every vessel's class name. The comparison stops at
// the first difference, so a shorter text is never read past its end.
template <size_t N>
inline bool StartsWith(const char* text, const char (&prefix)[N]) {
    if (text == nullptr) return false;
    for (size_t i = 0; i + 1 < N; ++i) {
        if (text[i] != prefix[i]) return false;
    }
    return true;
}
// True when text begins with prefix ignoring ASCII letter case.
bool StartsWithIgnoringCase(const char* text, const char* prefix);

// Copies at most maxChars characters of src into dst (dstSize bytes) and
// terminates it, also cutting to dstSize - 1. A null src gives "".
void CopyText(char* dst, size_t dstSize, const char* src, size_t maxChars);
// Copies at most count characters of src and fills the rest of those count
// bytes with zeros, like a bounded copy that pads; nothing else of dst is
// written, so the result is terminated only when src is shorter than count.
void CopyPadded(char* dst, const char* src, size_t count);
// A function code as the roster stores it: at most maxChars characters of
// src, without "-" (the separator of crew lines and crew-vessel names) and
// with "_" for every blank, so that a member written out reads back the same.
void CopyFunctionCode(char* dst, size_t dstSize, const char* src, size_t maxChars);
// Replaces every occurrence of from by to, in place.
void ReplaceChar(char* text, char from, char to);
// Length of text, but at most maxLen (for texts that may lack a terminator).
size_t BoundedLength(const char* text, size_t maxLen);

}  // namespace crew

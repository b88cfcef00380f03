/*
 * Compares and copies the 8-bit texts of the crew layer in buffers the caller owns; nothing is
 * allocated or kept between calls. Both comparisons fold letters through LowerAscii, so the locale
 * has no say in the result. CopyText and CopyFunctionCode terminate what they write, while
 * CopyPadded leaves a full field without a terminator.
 */
#include "CrewText.h"

#include <cstring>

namespace crew {
namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool EqualsIgnoringCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (;; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
        // Both characters match here, so one test finds the end of both texts; a shorter text has
        // already failed at its terminator.
        if (*a == '\0') return true;
    }
}

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    if (text == nullptr || prefix == nullptr) return false;
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text == '\0' || LowerAscii(*text) != LowerAscii(*prefix)) return false;
    }
    return true;
}

void CopyText(char* dst, size_t dstSize, const char* src, size_t maxChars) {
    if (dst == nullptr || dstSize == 0) return;
    size_t n = 0;
    if (src != nullptr) {
        // The count is tested before src is read, so a piece can be cut out of a longer text.
        while (n < maxChars && n + 1 < dstSize && src[n] != '\0') {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = '\0';
}

void CopyPadded(char* dst, const char* src, size_t count) {
    size_t n = 0;
    if (src != nullptr) {
        for (; n < count && src[n] != '\0'; ++n) dst[n] = src[n];
    }
    for (; n < count; ++n) dst[n] = '\0';
}

void CopyFunctionCode(char* dst, size_t dstSize, const char* src, size_t maxChars) {
    if (dst == nullptr || dstSize == 0) return;
    size_t n = 0;
    for (; src != nullptr && *src != '\0' && n < maxChars && n + 1 < dstSize; ++src) {
        // A skipped hyphen does not use up maxChars: with a limit of 4, "A-B C" becomes "AB_C".
        if (*src == '-') continue;
        const bool blank = *src == ' ' || *src == '\t' || *src == '\r' || *src == '\n';
        dst[n++] = blank ? '_' : *src;
    }
    dst[n] = '\0';
}

void ReplaceChar(char* text, char from, char to) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) {
        if (*text == from) *text = to;
    }
}

size_t BoundedLength(const char* text, size_t maxLen) {
    if (text == nullptr) return 0;
    size_t n = 0;
    while (n < maxLen && text[n] != '\0') ++n;
    return n;
}

}  // namespace crew

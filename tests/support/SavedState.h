// Compares two saved scenario texts as states: the same lines, the same
// words, and numbers equal up to the last bits that a recomputed value (a
// docked vessel's motion, derived again from its partner's on loading) may
// round differently.
#pragma once

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CrewTesting.h"

inline bool SameSavedNumber(const std::string& a, const std::string& b) {
    if (a == b) return true;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    if (*endA != '\0' || *endB != '\0' || a.empty() || b.empty()) return false;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const double scale = std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
    return std::fabs(x - y) <= 1e-9 * scale;
}

// The next line of `text` from `pos` and its end ("\n", "\r\n", a lone
// "\r" as the host may write, or "" at the end). False past the last line.
inline bool NextSavedLine(const std::string& text, size_t& pos, std::string& line, std::string& end) {
    if (pos >= text.size()) return false;
    const size_t cut = text.find_first_of("\r\n", pos);
    line = text.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos);
    if (cut == std::string::npos) {
        end.clear();
        pos = text.size();
    } else {
        const bool crlf = text[cut] == '\r' && cut + 1 < text.size() && text[cut + 1] == '\n';
        end = text.substr(cut, crlf ? 2 : 1);
        pos = cut + end.size();
    }
    return true;
}

// True when both texts hold the same lines with the same words and line
// ends, numbers compared as above. `where` gets the first line that differs.
inline bool SameSavedState(const std::string& a, const std::string& b, std::string& where) {
    size_t posA = 0, posB = 0;
    std::string lineA, lineB, endA, endB;
    int n = 0;
    for (;;) {
        const bool moreA = NextSavedLine(a, posA, lineA, endA);
        const bool moreB = NextSavedLine(b, posB, lineB, endB);
        ++n;
        if (!moreA && !moreB) return true;
        where = "line " + std::to_string(n) + ": \"" + (moreA ? lineA : "") + "\" / \"" + (moreB ? lineB : "") + "\"";
        if (moreA != moreB || endA != endB) return false;
        if (lineA == lineB) continue;
        if (lineA.empty() || lineB.empty()) return false;
        if ((lineA.back() == ' ') != (lineB.back() == ' ')) return false;
        // Split at each single blank, so that the blanks must match too.
        std::istringstream wa(lineA), wb(lineB);
        std::string x, y;
        for (;;) {
            const bool more = static_cast<bool>(std::getline(wa, x, ' '));
            if (more != static_cast<bool>(std::getline(wb, y, ' '))) return false;
            if (!more) break;
            if (!SameSavedNumber(x, y)) return false;
        }
    }
}

// The crew lines of members without a pulse are written but, by design, not
// read back by the craft: the state without them. Only such lines in a
// KORVAN3 block of the ships block count; the same text anywhere else (a
// description, a block the reader keeps as text, a vessel of another class)
// comes back as it is.
inline std::string WithoutDeadCrew(const std::string& text) {
    const std::string keyword = "UMMUCREW ";
    auto trim = [](const std::string& s) {
        const size_t b = s.find_first_not_of(" \t\r");
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
    };
    enum { Before, Ships, After } where = Before;
    std::string descriptionEnd;
    bool inVessel = false, craft = false;
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        bool dead = false;
        if (where != Ships) {
            if (!descriptionEnd.empty()) {
                if (t == descriptionEnd) descriptionEnd.clear();
            } else if (t == "BEGIN_DESC" || t == "BEGIN_HYPERDESC" || t == "BEGIN_URLDESC") {
                descriptionEnd = "END_" + t.substr(6);
            } else if (t == "BEGIN_SHIPS" && where == Before) {
                where = Ships;
            }
        } else if (inVessel) {
            if (t == "END") {
                inVessel = false;
            } else if (craft && t.compare(0, keyword.size(), keyword) == 0) {
                dead = crew::IsKilledMemberValueForTesting(t.c_str() + keyword.size());
            }
        } else if (t == "END_SHIPS") {
            where = After;
        } else if (!t.empty()) {
            const size_t colon = t.find(':');
            inVessel = true;
            craft = colon != std::string::npos && trim(t.substr(colon + 1)) == "KORVAN3";
        }
        if (!dead) out += line + "\n";
    }
    return out;
}

// Compares two saved scenario texts as states: the same lines, the same
// words, and numbers equal up to the last bits that a recomputed value (a
// docked vessel's motion, derived again from its partner's on loading) may
// round differently.
#pragma once

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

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

// True when both texts hold the same lines with the same words, numbers
// compared as above. `where` gets the first line that differs.
inline bool SameSavedState(const std::string& a, const std::string& b, std::string& where) {
    std::istringstream la(a), lb(b);
    std::string lineA, lineB;
    int n = 0;
    for (;;) {
        const bool moreA = static_cast<bool>(std::getline(la, lineA));
        const bool moreB = static_cast<bool>(std::getline(lb, lineB));
        ++n;
        if (!moreA && !moreB) return true;
        where = "line " + std::to_string(n) + ": \"" + (moreA ? lineA : "") + "\" / \"" + (moreB ? lineB : "") + "\"";
        if (moreA != moreB) return false;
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

// True when a crew line's value (code-name-age-pulse-weight) is that of a
// member without a pulse (killed in a crash landing): split at the first four
// dashes as the crew reader does, its only fault is a pulse of 0 (age
// 1..140, weight 5..300, a name).
inline bool IsDeadCrewValue(const std::string& value) {
    size_t dash[4];
    size_t at = 0;
    int found = 0;
    for (; found < 4; ++found) {
        const size_t d = value.find('-', at);
        if (d == std::string::npos) break;
        dash[found] = d;
        at = d + 1;
    }
    auto number = [&value](size_t from, size_t to, long low, long high) {
        if (from >= to || to - from > 6) return false;
        long n = 0;
        for (size_t i = from; i < to; ++i) {
            if (value[i] < '0' || value[i] > '9') return false;
            n = n * 10 + (value[i] - '0');
        }
        return n >= low && n <= high;
    };
    const size_t weightEnd = value.find_first_of(" \t", found == 4 ? dash[3] : 0);
    return found == 4 && dash[1] > dash[0] + 1 && value.compare(dash[2], 3, "-0-") == 0 && dash[3] == dash[2] + 2 &&
           number(dash[1] + 1, dash[2], 1, 140) &&
           number(dash[3] + 1, weightEnd == std::string::npos ? value.size() : weightEnd, 5, 300);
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
                dead = IsDeadCrewValue(t.substr(keyword.size()));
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

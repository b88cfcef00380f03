// Compares two saved scenario texts as states: the same lines, the same
// words, and numbers equal up to the last bits that a recomputed value (a
// docked vessel's motion, derived again from its partner's on loading) may
// round differently.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CrewLineReading.h"

// True when `word` is a whole finite number, given in `value`.
inline bool SavedNumber(const std::string& word, double& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// Two words of the same place: the same text, or numbers that differ by at
// most a billionth of the larger of them, of 1 and of `scale`.
inline bool SameSavedNumber(const std::string& a, const std::string& b, double scale = 1.0) {
    if (a == b) return true;
    double x = 0, y = 0;
    if (!SavedNumber(a, x) || !SavedNumber(b, y)) return false;
    scale = std::fmax(scale, std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y))));
    return std::fabs(x - y) <= 1e-9 * scale;
}

// A vessel's position, velocity and turn rate are vectors: derived again
// through a rotation, each component carries the rounding of the whole, so
// their components compare at the scale of the larger vector of the two
// lines. Every other line's numbers compare each at its own scale.
inline double SavedVectorScale(const std::string& lineA, const std::string& lineB) {
    static const char* const kVectorKeywords[] = {"RPOS", "RVEL", "VROT"};
    std::istringstream wa(lineA), wb(lineB);
    std::string keyA, keyB;
    wa >> keyA;
    wb >> keyB;
    bool vector = false;
    for (const char* k : kVectorKeywords) vector = vector || (keyA == k && keyB == k);
    if (!vector) return 1.0;
    double scale = 1.0;
    for (std::istringstream* w : {&wa, &wb}) {
        double squares = 0, x = 0;
        for (std::string word; *w >> word;)
            if (SavedNumber(word, x)) squares += x * x;
        scale = std::fmax(scale, std::sqrt(squares));
    }
    return scale;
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
        const double scale = SavedVectorScale(lineA, lineB);
        // Split at each single blank, so that the blanks must match too.
        std::istringstream wa(lineA), wb(lineB);
        std::string x, y;
        for (;;) {
            const bool more = static_cast<bool>(std::getline(wa, x, ' '));
            if (more != static_cast<bool>(std::getline(wb, y, ' '))) return false;
            if (!more) break;
            if (!SameSavedNumber(x, y, scale)) return false;
        }
    }
}

// Walks the lines of a saved text and tells, for each, whether it is a line
// of the crew layer (a crew line, a waiting transfer) in a KORVAN3 block of
// the ships block, and which vessel's block it is in. The same text anywhere else (a description, a block the reader keeps
// as text, a vessel of another class) is not one.
class SavedCraftLines {
public:
    explicit SavedCraftLines(const std::string& text) : text_(text) {}
    bool Next() {
        const bool first = pos_ == 0;
        if (!NextSavedLine(text_, pos_, line, end)) return false;
        // A byte-order mark before the first line is not part of it (the
        // line stays as it stands, mark and all, for the texts built here).
        const bool marked = first && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
        const std::string t = Trim(marked ? line.substr(kByteOrderMark.size()) : line);
        crewLine = layerLine = false;
        if (where_ != Ships) {
            if (!descriptionEnd_.empty()) {
                if (t == descriptionEnd_) descriptionEnd_.clear();
            } else if (t == "BEGIN_DESC" || t == "BEGIN_HYPERDESC" || t == "BEGIN_URLDESC") {
                descriptionEnd_ = "END_" + t.substr(6);
            } else if (t == "BEGIN_SHIPS" && where_ == Before) {
                where_ = Ships;
            }
        } else if (inVessel_) {
            if (t == "END") {
                inVessel_ = false;
            } else if (craft_ && t.compare(0, kKeyword.size(), kKeyword) == 0) {
                crewLine = layerLine = true;
                value = t.substr(kKeyword.size());
            } else if (craft_ && t.compare(0, kTransferKeyword.size(), kTransferKeyword) == 0) {
                layerLine = true;
            }
        } else if (t == "END_SHIPS") {
            where_ = After;
        } else if (!t.empty()) {
            // "NAME:CLASS", or a name alone that is its own class.
            const size_t colon = t.find(':');
            inVessel_ = true;
            craft_ = (colon == std::string::npos ? t : Trim(t.substr(colon + 1))) == "KORVAN3";
            vessel = Trim(t.substr(0, colon));
        }
        return true;
    }
    bool InVessel() const { return inVessel_; }

    std::string line, end;  // the line as it stands and its end
    bool crewLine = false;   // a crew line of a KORVAN3 block
    bool layerLine = false;  // a crew line or a waiting transfer's line there
    std::string value;      // its member text
    std::string vessel;     // the block it is in (the last one begun)

private:
    static std::string Trim(const std::string& s) {
        const size_t b = s.find_first_not_of(" \t\r");
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
    }
    const std::string kByteOrderMark = "\xEF\xBB\xBF";
    const std::string kKeyword = "UMMUCREW ";
    const std::string kTransferKeyword = "UMMUTRANSFER ";
    const std::string& text_;
    size_t pos_ = 0;
    enum { Before, Ships, After } where_ = Before;
    std::string descriptionEnd_;
    bool inVessel_ = false, craft_ = false;
};

// The crew lines of members without a pulse are written but, by design, not
// read back by the craft: the state without them. `freed` gets the craft
// whose blocks lost such a line.
inline std::string WithoutDeadCrew(const std::string& text, std::set<std::string>* freed = nullptr) {
    SavedCraftLines lines(text);
    std::string out;
    while (lines.Next()) {
        crewline::Member member;
        if (lines.crewLine && crewline::Read(lines.value, member) == crewline::Reading::kKilled) {
            if (freed) freed->insert(lines.vessel);
            continue;
        }
        out += lines.line + lines.end;
    }
    return out;
}

// A craft that lost its dead members' lines has their seats free at the next
// load: members it kept as lines for want of a seat come aboard, and are
// written as members (in the form the craft writes) with the others, before
// the lines it still keeps (crew lines and transfer lines it cannot read).
// The same members in another order: in those craft's blocks each crew line
// is taken in the form it has aboard, and the crew layer's lines are
// sorted, each keeping the place of one of them.
inline std::string WithCrewLinesSorted(const std::string& text, const std::set<std::string>& craft) {
    if (craft.empty()) return text;
    std::string out;
    std::vector<std::string> crewLines;  // of the block being read, with their ends
    std::vector<size_t> places;          // where they go in `out`
    auto flush = [&]() {
        std::sort(crewLines.begin(), crewLines.end());
        // From the last place back, so that the earlier places stay valid.
        for (size_t i = places.size(); i-- > 0;) out.insert(places[i], crewLines[i]);
        crewLines.clear();
        places.clear();
    };
    SavedCraftLines lines(text);
    while (lines.Next()) {
        if (lines.layerLine && craft.count(lines.vessel)) {
            crewline::Member member;
            if (lines.crewLine && crewline::Read(lines.value, member) == crewline::Reading::kMember) {
                crewLines.push_back("  UMMUCREW " + crewline::Written(member) + lines.end);
            } else {
                crewLines.push_back(lines.line + lines.end);
            }
            places.push_back(out.size());
            continue;
        }
        if (!lines.InVessel()) flush();
        out += lines.line + lines.end;
    }
    flush();
    return out;
}

// What a saved text comes back as after a load and a save: dead members
// dropped, and the members of the craft they sat in in any order.
inline bool SameStateAfterReload(const std::string& saved, const std::string& again, std::string& where) {
    std::set<std::string> freed;
    const std::string expected = WithoutDeadCrew(saved, &freed);
    return SameSavedState(WithCrewLinesSorted(expected, freed), WithCrewLinesSorted(again, freed), where);
}

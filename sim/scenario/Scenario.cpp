// Scenario files: the file's blocks and lines, loading the vessels of the
// ships block, and writing everything back.
//
// Outside the ships block every line is kept and written back as it stood,
// with its own line end. The host reads from there:
//   GRAVITY g                   the flat world's gravity, m/s²
//   BEGIN_ENVIRONMENT  Date MJD|JD|JE x   the date at simulation time 0
//   BEGIN_FOCUS  Ship NAME      the vessel that has the focus at start
// Description blocks (BEGIN_DESC, BEGIN_HYPERDESC, BEGIN_URLDESC) are free
// text. Lines end in "\n", "\r\n" or a lone "\r"; the lines the host writes
// end as the file's first line did.
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "ReadFile.h"
#include "ReplacingFile.h"
#include "scenario/ScenarioIO.h"
#include "world/Assembly.h"
#include "world/HostMath.h"

namespace sim {

namespace {

const double kGravityLimit = 1e6;  // m/s²
const double kMjdLimit = 1e7;      // days from MJD 0 either way
// The digits printf's %g gives by default: below this many, and within
// them, a number is written without an exponent.
const int kGeneralPrecision = 6;

struct ParsedVessel {
    std::string name, className;
    bool soliton = false;
    int line = 0;
    std::vector<std::pair<int, std::string>> lines;
};

struct ParsedFile {
    ScenarioFileForm file;  // outside lines, line end, byte-order mark (the focus is below)
    std::vector<ParsedVessel> vessels;
    bool hasGravity = false;
    double gravity = 0;
    bool hasDate = false;
    double mjd = 0;
    std::string focus;
    int focusLine = 0;
};

struct RawLine {
    std::string text, end;
};

// "NAME:CLASS" with no blanks: how a vessel's block begins. Vessel lines are
// a keyword and a value text, so inside a block such a line means that the
// block before it lacks its END.
bool LooksLikeVesselLine(const std::string& t) {
    const size_t colon = t.find(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < t.size() &&
           t.find_first_of(" \t:", colon + 1) == std::string::npos && t.find_first_of(" \t") == std::string::npos;
}

bool StartsWithWord(const std::string& t, const char* word) {
    const size_t n = std::strlen(word);
    return t.size() >= n && strncasecmp(t.c_str(), word, n) == 0 && (t.size() == n || t[n] == ' ' || t[n] == '\t');
}

const char* const kByteOrderMark = "\xEF\xBB\xBF";

// Splits text from `start` on (past a byte-order mark, which is not part of
// the first line).
bool SplitLines(const std::string& text, size_t start, const std::string& source, std::vector<RawLine>& lines,
                std::string& error) {
    size_t i = start;
    while (i < text.size()) {
        const size_t cut = text.find_first_of("\r\n", i);
        RawLine l;
        l.text = text.substr(i, cut == std::string::npos ? std::string::npos : cut - i);
        if (l.text.find('\0') != std::string::npos) {
            error = Where(source, static_cast<int>(lines.size()) + 1) + "a NUL byte: this is not a text file";
            return false;
        }
        if (cut == std::string::npos) {
            i = text.size();
        } else if (text[cut] == '\r' && cut + 1 < text.size() && text[cut + 1] == '\n') {
            l.end = "\r\n";
            i = cut + 2;
        } else {
            l.end = text.substr(cut, 1);
            i = cut + 1;
        }
        lines.push_back(l);
    }
    return true;
}

// "Date MJD x", "Date JD x" or "Date JE x"; "Date MJD ;" or no number means
// the simulator's "now", which the host takes as its default date.
bool ReadDate(const std::string& t, bool& has, double& mjd, std::string& why) {
    std::istringstream in(t.substr(4));
    std::string kind, value;
    in >> kind >> value;
    if (value.empty() || value[0] == ';') return true;
    double x;
    if (!ReadNumbers(value.c_str(), &x, 1, 1e300)) {
        why = "Date needs MJD, JD or JE and a number, found \"" + t + "\"";
        return false;
    }
    if (strcasecmp(kind.c_str(), "MJD") == 0) {
        mjd = x;
    } else if (strcasecmp(kind.c_str(), "JD") == 0) {
        mjd = x - 2400000.5;
    } else if (strcasecmp(kind.c_str(), "JE") == 0) {
        mjd = 51544.5 + (x - 2000.0) * 365.25;
    } else {
        why = "Date needs MJD, JD or JE and a number, found \"" + t + "\"";
        return false;
    }
    if (!(std::fabs(mjd) <= kMjdLimit)) {
        why = "Date " + value + " lies beyond the dates the host keeps (MJD within 1e7 days of 0)";
        return false;
    }
    has = true;
    return true;
}

// A line quoted in a message: its start, where it is long.
std::string Shortened(const std::string& t) {
    const size_t kQuoted = 60;  // characters
    return t.size() <= kQuoted ? t : t.substr(0, kQuoted) + "...";
}

bool IsDescriptionStart(const std::string& t) {
    return t == "BEGIN_DESC" || t == "BEGIN_HYPERDESC" || t == "BEGIN_URLDESC";
}

// Splits the text into the ships block's vessels and the lines around it.
bool ParseText(const std::string& text, const std::string& source, ParsedFile& f, std::string& error) {
    std::vector<RawLine> lines;
    // A byte-order mark some editors put first is kept apart and written back.
    f.file.byteOrderMark = text.compare(0, 3, kByteOrderMark) == 0;
    if (!SplitLines(text, f.file.byteOrderMark ? 3 : 0, source, lines, error)) return false;
    if (!lines.empty() && !lines[0].end.empty()) f.file.lineEnd = lines[0].end;
    enum { Before, Ships, After } where = Before;
    int shipsLine = 0;
    std::string block;           // open BEGIN_X block outside the ships, "" none
    std::string descriptionEnd;  // "END_DESC" etc. while in a description
    int blockLine = 0;
    int strayLine = 0;  // the first line outside every block, if any: what a text that is not a scenario shows
    ParsedVessel* open = nullptr;
    auto keep = [&](OutsideLine::Kind kind, const RawLine& l) { f.file.outside.push_back(OutsideLine{kind, l.text, l.end}); };
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::string t = Trim(lines[i].text);
        if (where != Ships) {
            if (!descriptionEnd.empty()) {
                if (t == descriptionEnd) descriptionEnd.clear();
                keep(OutsideLine::Text, lines[i]);
                continue;
            }
            if (IsDescriptionStart(t)) {
                descriptionEnd = "END_" + t.substr(6);
                blockLine = n;
                keep(OutsideLine::Text, lines[i]);
                continue;
            }
            if (t == "BEGIN_SHIPS") {
                if (where == After) {
                    error = Where(source, n) + "a second BEGIN_SHIPS block";
                    return false;
                }
                where = Ships;
                shipsLine = n;
                block.clear();
                keep(OutsideLine::Ships, lines[i]);
                continue;
            }
            const bool inBlock = !block.empty();
            if (t.compare(0, 6, "BEGIN_") == 0) {
                block = t.substr(6);
            } else if (!block.empty() && t == "END_" + block) {
                const bool environment = block == "ENVIRONMENT";
                block.clear();
                if (environment) {
                    keep(OutsideLine::EnvironmentEnd, lines[i]);
                    continue;
                }
            } else if (StartsWithWord(t, "GRAVITY")) {
                double g;
                if (!ReadNumbers(t.c_str() + 7, &g, 1, kGravityLimit)) {
                    error = Where(source, n) + "GRAVITY needs one number (m/s², at most 1e6), found \"" + t + "\"";
                    return false;
                }
                f.hasGravity = true;
                f.gravity = g;
                keep(OutsideLine::Gravity, lines[i]);
                continue;
            } else if (block == "ENVIRONMENT" && StartsWithWord(t, "Date")) {
                std::string why;
                if (!ReadDate(t, f.hasDate, f.mjd, why)) {
                    error = Where(source, n) + why;
                    return false;
                }
                keep(OutsideLine::Date, lines[i]);
                continue;
            } else if (block == "FOCUS" && StartsWithWord(t, "Ship")) {
                f.focus = Trim(t.substr(4));
                f.focusLine = n;
                keep(OutsideLine::Focus, lines[i]);
                continue;
            }
            if (strayLine == 0 && !inBlock && !t.empty() && t.compare(0, 6, "BEGIN_") != 0) strayLine = n;
            keep(OutsideLine::Text, lines[i]);
            continue;
        }
        if (open) {
            if (t == "END") {
                open = nullptr;
            } else if (t == "END_SHIPS") {
                error = Where(source, open->line) + "block of " + open->name + " has no END";
                return false;
            } else if (LooksLikeVesselLine(t)) {
                error = Where(source, open->line) + "block of " + open->name + " has no END before the vessel line " +
                        t + " at line " + std::to_string(n);
                return false;
            } else if (!t.empty()) {
                size_t b = lines[i].text.find_first_not_of(" \t");
                open->lines.emplace_back(n, lines[i].text.substr(b));
            }
            continue;
        }
        if (t.empty()) continue;
        if (t == "END_SHIPS") {
            where = After;
            continue;
        }
        // NAME:CLASS, or a soliton: a name alone, whose class is its name.
        const size_t colon = t.find(':');
        const bool soliton = colon == std::string::npos;
        std::string name = soliton ? t : Trim(t.substr(0, colon));
        std::string cls = soliton ? t : Trim(t.substr(colon + 1));
        if (name.empty() || cls.empty() || cls.find_first_of(" \t:") != std::string::npos ||
            (soliton && t.find_first_of(" \t") != std::string::npos)) {
            error = Where(source, n) + "expected a vessel line NAME:CLASS or NAME, found \"" + t + "\"";
            return false;
        }
        f.vessels.push_back(ParsedVessel());
        open = &f.vessels.back();
        open->name = name;
        open->className = cls;
        open->soliton = soliton;
        open->line = n;
    }
    if (open) {
        error = Where(source, open->line) + "block of " + open->name + " has no END";
        return false;
    }
    if (!descriptionEnd.empty()) {
        error = Where(source, blockLine) + "BEGIN_" + descriptionEnd.substr(4) + " has no " + descriptionEnd;
        return false;
    }
    if (where == Ships) {
        error = Where(source, shipsLine) + "BEGIN_SHIPS has no END_SHIPS";
        return false;
    }
    if (shipsLine == 0) {
        // Every scenario has its ships block, if an empty one: without it
        // the text is something else (a script, notes), and flying it as an
        // empty world would hide the mistake.
        const std::string expected = "not a scenario: expected a ships block (BEGIN_SHIPS ... END_SHIPS)";
        if (strayLine > 0)
            error = Where(source, strayLine) + expected + ", found \"" + Shortened(Trim(lines[strayLine - 1].text)) + "\"";
        else if (lines.empty())
            error = Where(source, 1) + expected + ", found an empty file";
        else
            error = Where(source, static_cast<int>(lines.size())) + expected + " before the end of the file";
        return false;
    }
    return true;
}

// Port engagements asserted by DOCKINFO items, both ways: (vessel, port) ->
// (other vessel, its port, line).
struct Engagement {
    VesselRec* other;
    int otherPort;
    int line;
};

bool LinkVessels(World& w, const std::vector<VesselRec*>& created, const std::vector<ScenarioState>& states,
                 const std::string& source, std::vector<std::string>& warnings, std::string& error) {
    std::map<std::pair<uintptr_t, int>, Engagement> engaged;
    std::vector<std::pair<VesselRec*, std::pair<int, std::pair<VesselRec*, int>>>> links;
    for (size_t i = 0; i < created.size(); ++i) {
        VesselRec& a = *created[i];
        for (const ScenarioItem& d : states[i].docks) {
            const std::string prefix = Where(source, d.line) + "DOCKINFO of " + a.name + ": ";
            VesselRec* b = w.FindByName(d.name.c_str());
            if (!b) {
                warnings.push_back(prefix + "no vessel named " + d.name + " in the scenario; port " +
                                   std::to_string(d.port) + " stays free");
                a.file.keptDockItems.push_back(d.text);
                continue;
            }
            if (b == &a) {
                error = prefix + "a vessel cannot dock to itself";
                return false;
            }
            const std::pair<std::pair<VesselRec*, int>, std::pair<VesselRec*, int>> sides[2] = {
                {{&a, d.port}, {b, d.otherPort}}, {{b, d.otherPort}, {&a, d.port}}};
            for (const auto& side : sides) {
                auto key = std::make_pair(side.first.first->id, side.first.second);
                auto it = engaged.find(key);
                if (it == engaged.end()) {
                    engaged[key] = Engagement{side.second.first, side.second.second, d.line};
                } else if (it->second.other != side.second.first || it->second.otherPort != side.second.second) {
                    error = prefix + "port " + std::to_string(side.first.second) + " of " + side.first.first->name +
                            " is already docked to " + it->second.other->name + " (line " +
                            std::to_string(it->second.line) + ")";
                    return false;
                }
            }
            links.push_back({&a, {d.port, {b, d.otherPort}}});
        }
        if (states[i].hasAttached) {
            const ScenarioItem& at = states[i].attached;
            VesselRec* parent = w.FindByName(at.name.c_str());
            const std::string prefix = Where(source, at.line) + "ATTACHED of " + a.name + ": ";
            if (!parent) {
                warnings.push_back(prefix + "no vessel named " + at.name + " in the scenario; not attached");
                a.file.keptAttached = at.text;
            } else if (parent == &a) {
                error = prefix + "a vessel cannot be attached to itself";
                return false;
            } else {
                a.attached = AttachLink{parent->id, at.port, at.otherPort};
            }
        }
    }
    for (const auto& l : links) LinkPorts(*l.first, l.second.first, *l.second.second.first, l.second.second.second);
    return true;
}

}  // namespace

std::string Where(const std::string& source, int line) { return source + ":" + std::to_string(line) + ": "; }

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool ReadNumbers(const char* text, double* out, int n, double limit) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        // A number too small for a double reads as its nearest (0 or a
        // subnormal): that is what the host itself writes for such values.
        // One too large reads as infinite and is refused with the rest.
        double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v) || std::fabs(v) > limit) return false;
        out[i] = v;
        p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

std::string VectorText(const VECTOR3& v, double scale, int maxPrecision) {
    return FormatNumber(v.x * scale, maxPrecision) + " " + FormatNumber(v.y * scale, maxPrecision) + " " +
           FormatNumber(v.z * scale, maxPrecision);
}

std::string FormatNumber(double x, int maxPrecision) {
    if (x == 0) return "0";  // also -0
    char buf[40];
    if (!std::isfinite(x)) {
        std::snprintf(buf, sizeof buf, "%g", x);
        return buf;
    }
    // The shortest digits that read back as x, in one conversion: their
    // count and the decimal exponent of the first decide the form.
    const std::to_chars_result shortest = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const char* const begin = buf;
    const char* const e = std::find(begin, static_cast<const char*>(shortest.ptr), 'e');
    // The exponent after the 'e': a sign, then at least two digits (the
    // text is not terminated).
    int exponent = 0;
    for (const char* d = e + 2; d < shortest.ptr; ++d) exponent = exponent * 10 + (*d - '0');
    if (e[1] == '-') exponent = -exponent;
    const int digits = static_cast<int>(e - begin) - (x < 0) - (std::find(begin, e, '.') != e);
    // Plain digits where they are short enough (6778000, not 6.778e+06);
    // elsewhere the form printf's %g would give those digits.
    const bool plain = std::fabs(x) >= 1e-5 && std::fabs(x) < 1e15;
    std::to_chars_result written = shortest;
    if (digits > maxPrecision || (plain && exponent + 1 > maxPrecision)) {
        // Cut to the precision allowed: the nearest text of that many digits.
        written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, maxPrecision);
    } else if (plain || (exponent >= -4 && exponent < std::max(digits, kGeneralPrecision))) {
        written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    }
    return std::string(buf, written.ptr);
}

bool LoadScenario(World& w, const std::string& text, const std::string& source, std::string& error) {
    ParsedFile f;
    if (!ParseText(text, source, f, error)) return false;

    CallGuard guard(w);
    const double oldGravity = w.gravity, oldMjd = w.startMjd;
    if (f.hasGravity) w.gravity = f.gravity;
    if (f.hasDate) w.startMjd = f.mjd - w.simTime / kSecondsPerDay;
    std::vector<VesselRec*> created;
    std::vector<ScenarioState> states(f.vessels.size());
    auto fail = [&](const std::string& why) {
        error = why;
        for (VesselRec* v : created) w.DeleteVessel(*v, nullptr);
        w.gravity = oldGravity;
        w.startMjd = oldMjd;
        return false;
    };
    for (size_t i = 0; i < f.vessels.size(); ++i) {
        const ParsedVessel& pv = f.vessels[i];
        std::string why;
        VesselRec* v = w.BeginVessel(pv.name, pv.className, why);
        if (!v) return fail(Where(source, pv.line) + why);
        created.push_back(v);
        v->file.soliton = pv.soliton;
        ScenarioState& st = states[i];
        st.source = source;
        st.line = pv.line;
        BlockReader reader;
        reader.lines = &pv.lines;
        reader.state = &st;
        if (v->v3) v->v3->clbkLoadStateEx(&reader, &st);
        if (!st.error.empty()) return fail(st.error);
        if (!ApplyScenarioState(w, *v, st, why)) return fail(why);
    }
    // Links are known once every vessel exists.
    std::vector<std::string> warnings;
    if (!LinkVessels(w, created, states, source, warnings, error)) return fail(error);
    w.Regroup();
    // From here on their poses are the run's own.
    for (VesselRec* v : created) {
        v->file.poseGiven = true;
        v->file.poseDate = 0;
        v->file.poseAtEpoch = false;
    }
    w.file.outside = std::move(f.file.outside);
    w.file.lineEnd = f.file.lineEnd;
    w.file.byteOrderMark = f.file.byteOrderMark;
    w.file.loadedFocus = f.focus;
    for (VesselRec* v : created) w.FinishVessel(*v);
    if (!f.focus.empty()) {
        if (VesselRec* focus = w.FindByName(f.focus.c_str()))
            w.SetFocus(focus);
        else
            warnings.push_back(Where(source, f.focusLine) + "the focus names no vessel of the scenario: " + f.focus);
    }
    for (const std::string& warning : warnings) w.Emit("warning", std::string(), warning);
    return true;
}

void SaveVesselLines(World& w, VesselRec& v, std::vector<VesselLine>& lines) {
    CallGuard guard(w);
    LineWriter writer;
    writer.lines = &lines;
    if (v.v3)
        v.v3->clbkSaveState(&writer);
    else
        v.iface->SaveDefaultState(&writer);
}

std::string SaveScenario(World& w) {
    std::string out;
    const std::string& eol = w.file.lineEnd;
    // A file's last line may lack its line end; what follows needs one.
    auto line = [&](const std::string& text, const std::string& end) {
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
        // A lone CR followed by an empty line's LF would read back as one
        // CRLF, and the empty line would be gone: the CR becomes a CRLF.
        if (!out.empty() && out.back() == '\r' && text.empty() && !end.empty() && end[0] == '\n') out += '\n';
        out += text + end;
    };
    // A GRAVITY line is written where the loaded file had it, or else just
    // before the ships block when a vessel flies in the flat world (or none flies).
    bool hasGravityLine = false, shipsWritten = false, anyFlat = w.live.empty();
    for (const OutsideLine& l : w.file.outside) hasGravityLine = hasGravityLine || l.kind == OutsideLine::Gravity;
    for (const auto& v : w.live) anyFlat = anyFlat || v->body < 0;
    auto writeGravity = [&](const std::string& end) { line("GRAVITY " + FormatNumber(w.gravity), end); };
    auto writeShips = [&](const std::string& shipsText) {
        if (!hasGravityLine && anyFlat) writeGravity(eol);
        shipsWritten = true;
        line(shipsText, eol);
        std::vector<VesselLine> lines;
        // The list may change while vessels save; walk a copy of the handles.
        std::vector<uintptr_t> ids;
        for (const auto& v : w.live) ids.push_back(v->id);
        for (uintptr_t id : ids) {
            VesselRec* v = w.Find(reinterpret_cast<OBJHANDLE>(id));
            if (!v) continue;
            lines.clear();
            SaveVesselLines(w, *v, lines);
            line(v->file.soliton && v->name == v->className ? v->name : v->name + ":" + v->className, eol);
            for (const VesselLine& l : lines) line("  " + l.text, eol);
            line("END", eol);
        }
        line("END_SHIPS", eol);
    };
    auto indent = [](const std::string& text) { return text.substr(0, text.find_first_not_of(" \t")); };
    // The states written are of one date, and the file says which: a date
    // line that gives none ("now" in the simulator) gets the host's, and a
    // file about bodies without a date line gets one. In the flat world
    // nothing depends on the date.
    bool dated = false, dateLine = false;
    for (const OutsideLine& l : w.file.outside) {
        if (l.kind != OutsideLine::Date) continue;
        dateLine = true;
        double mjd;
        std::string why;
        ReadDate(Trim(l.text), dated, mjd, why);
    }
    bool anyBody = false;
    for (const auto& v : w.live) anyBody = anyBody || v->body >= 0;
    const bool addDate = !dateLine && anyBody;
    const std::string dateText = "Date MJD " + FormatNumber(w.Mjd());
    bool dateWritten = false;
    // A file without an environment block gets one before its ships.
    auto writeEnvironment = [&]() {
        if (!addDate || dateWritten) return;
        for (const char* text : {"BEGIN_ENVIRONMENT", "  System Sol"}) line(text, eol);
        line("  " + dateText, eol);
        line("END_ENVIRONMENT", eol);
        dateWritten = true;
    };
    VesselRec* focus = w.FocusVessel();
    for (const OutsideLine& l : w.file.outside) {
        switch (l.kind) {
        case OutsideLine::Text:
            line(l.text, l.end);
            break;
        case OutsideLine::Gravity:
            writeGravity(l.end);
            break;
        case OutsideLine::Ships:
            writeEnvironment();
            writeShips(l.text);
            break;
        case OutsideLine::EnvironmentEnd:
            if (addDate && !dateWritten) {
                line("  " + dateText, eol);
                dateWritten = true;
            }
            line(l.text, l.end);
            break;
        case OutsideLine::Focus:
            // The vessel that has the focus now, if it changed.
            line(focus && focus->name != w.file.loadedFocus ? indent(l.text) + "Ship " + focus->name : l.text, l.end);
            break;
        case OutsideLine::Date:
            // The date of the states written, once time has run or where
            // the line gave none.
            line(w.simTime > 0 || !dated ? indent(l.text) + dateText : l.text, l.end);
            break;
        }
    }
    if (!shipsWritten) {
        writeEnvironment();
        writeShips("BEGIN_SHIPS");
    }
    return w.file.byteOrderMark ? kByteOrderMark + out : out;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    std::string reason;
    if (platform::ReadWholeFile(path, text, reason)) return true;
    error = path + ": cannot read the file (" + reason + ")";
    return false;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
    // Written beside the old file and renamed over it once complete: a full
    // disk or a failing write leaves the old file as it was.
    return platform::ReplaceFileText(path, text, error);
}

}  // namespace sim

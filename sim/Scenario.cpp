// Scenario files: reading and writing, the host's own vessel lines
// (ParseScenarioLineEx, SaveDefaultState) and the line-by-line access that
// vessels get to their blocks.
//
// The host's vessel lines:
//   STATUS Landed|Flying        resting on the ground, or in flight
//   RPOS x y z                  global position, m
//   RVEL x y z                  global velocity, m/s
//   AROT a b c                  orientation, degrees: R = Rx(a)·Ry(b)·Rz(c)
//   VROT x y z                  turn rate about the vessel's axes, rad/s
//   PRPLEVEL i:f [j:g ...]      propellant resource i filled to fraction f
//   DOCKINFO 0:0,NAME           docking port 0 holds vessel NAME
// and the world setting GRAVITY g (m/s², outside the ships block and outside
// the BEGIN_DESC..END_DESC description).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "HostMath.h"
#include "HostModel.h"

namespace sim {

namespace {

// The magic is the first member of both BlockReader and LineWriter. FILEHANDLE is cast without a
// type check, so this value tells the access functions which struct they hold: a writer's handle
// given to the reading function fails the test and yields no line.
const uint32_t kReaderMagic = 0x4b524452;  // "KRDR"
const uint32_t kWriterMagic = 0x4b575254;  // "KWRT"

// A vessel's block, handed out line by line without leading blanks.
struct BlockReader {
    uint32_t magic = kReaderMagic;
    // Borrowed from the ParsedVessel, which must outlive the reader.
    const std::vector<std::pair<int, std::string>>* lines = nullptr;  // line number, text
    size_t next = 0;
    std::string current;  // the line last handed out (the vessel may write into it)
    ScenarioState* state = nullptr;
};

// Collects the (keyword, value) lines one vessel writes.
struct LineWriter {
    uint32_t magic = kWriterMagic;
    std::vector<std::pair<std::string, std::string>>* lines = nullptr;
};

// One NAME:CLASS block as ParseText found it. The line numbers are kept so that errors found
// later, while the vessel reads its block, can still point into the file.
struct ParsedVessel {
    std::string name, className;
    int line = 0;
    std::vector<std::pair<int, std::string>> lines;
};

// Strips blanks and tabs at both ends; a text of nothing else becomes empty. For "  ab " b is 2
// and e is 3, so two characters are kept.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string Where(const std::string& source, int line) { return source + ":" + std::to_string(line) + ": "; }

// "NAME:CLASS" with no blanks: how a vessel's block begins. Vessel lines are
// a keyword and a value text, so inside a block such a line means that the
// block before it lacks its END.
bool LooksLikeVesselLine(const std::string& t) {
    const size_t colon = t.find(':');
    // The text must hold exactly one colon, with something on both sides. "A:Lander" passes, while
    // "DOCKINFO 0:0,A" fails because of its blank and "A:B:C" because of its second colon.
    return colon != std::string::npos && colon > 0 && colon + 1 < t.size() &&
           t.find_first_of(" \t:", colon + 1) == std::string::npos && t.find_first_of(" \t") == std::string::npos;
}

// Reads exactly n numbers (blank-separated) from text.
bool ReadNumbers(const char* text, double* out, int n) {
    // strtod skips leading blanks itself, so p simply moves from the end of one number to the
    // start of the next. On failure out may already hold some of the numbers.
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(p, &end);
        // No digits, a value out of range such as 1e999, and the words "inf" and "nan" that strtod
        // accepts are all refused.
        if (end == p || errno == ERANGE || !std::isfinite(v)) return false;
        out[i] = v;
        p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    // Anything left after the n-th number, such as a fourth value for a vector, makes the text
    // invalid.
    return *p == '\0';
}

bool ReadVector(const char* text, VECTOR3& v, double scale = 1.0) {
    // Read into a local first, so that v keeps its old value when the text is bad.
    double d[3];
    if (!ReadNumbers(text, d, 3)) return false;
    v = _V(d[0] * scale, d[1] * scale, d[2] * scale);
    return true;
}

// Reads "0:0.5 1:1" into (0, 0.5) and (1, 1). Fractions are not limited to 0..1 here;
// ApplyScenarioState does that. On failure out may hold the pairs before the bad one, so callers
// should pass a scratch list.
bool ParsePropellantLevels(const char* text, std::vector<std::pair<int, double>>& out) {
    std::istringstream in(text);
    std::string item;
    bool any = false;
    while (in >> item) {
        size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        char* end = nullptr;
        long index = std::strtol(item.c_str(), &end, 10);
        // The number must end exactly at the colon, which refuses an item such as "1x:0.5".
        if (end != item.c_str() + colon || index < 0) return false;
        const char* f = item.c_str() + colon + 1;
        double frac = std::strtod(f, &end);
        if (end == f || *end != '\0' || !std::isfinite(frac)) return false;
        out.emplace_back(static_cast<int>(index), frac);
        any = true;
    }
    // A text without a single pair is an error too.
    return any;
}

void SetError(ScenarioState& st, const std::string& text) {
    // The first error is kept, since later ones may only follow from it. st.line is the line last
    // handed out by oapiReadScenario_nextline, so a line has to be parsed before the next one is
    // fetched for the position to be right.
    if (st.error.empty()) st.error = Where(st.source, st.line) + text;
}

std::string VectorText(const VECTOR3& v, double scale = 1.0, int maxPrecision = 17) {
    return FormatNumber(v.x * scale, maxPrecision) + " " + FormatNumber(v.y * scale, maxPrecision) + " " +
           FormatNumber(v.z * scale, maxPrecision);
}

// Angles pass through a rotation matrix; their last digits are rounding.
const int kAnglePrecision = 12;

// Splits the text into the ships block's vessels and the lines around it.
bool ParseText(const std::string& text, const std::string& source, std::vector<OutsideLine>& outside,
               std::vector<ParsedVessel>& vessels, double& gravity, std::string& error) {
    std::vector<std::string> lines;
    {
        // getline splits at \n only; the \r of a CRLF file is removed below so that it does not
        // end up in keywords, names or saved text.
        std::string line;
        // A byte-order mark some editors put first is not part of the first line.
        const size_t bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        std::istringstream in(text.substr(bom));
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    // Decides how a line is read. Before and After treat lines alike, except that After refuses
    // another BEGIN_SHIPS.
    enum { Before, Ships, After } where = Before;
    int shipsLine = 0;
    bool inDescription = false;  // BEGIN_DESC..END_DESC: free text
    int descriptionLine = 0;
    // The vessel whose block is being read, or null between blocks. It points into vessels, which
    // is safe to do because vessels grows only while open is null; a push_back with a block open
    // could move the elements.
    ParsedVessel* open = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        int n = static_cast<int>(i) + 1;
        std::string t = Trim(lines[i]);
        if (where != Ships) {
            // Tested before all other keywords, so that a description may contain BEGIN_SHIPS or
            // GRAVITY as plain words. The BEGIN_DESC and END_DESC lines are themselves kept as
            // text.
            if (inDescription || t == "BEGIN_DESC") {
                if (!inDescription) descriptionLine = n;
                inDescription = t != "END_DESC";
                outside.push_back(OutsideLine{OutsideLine::Text, lines[i]});
                continue;
            }
            if (t == "BEGIN_SHIPS") {
                if (where == After) {
                    error = Where(source, n) + "a second BEGIN_SHIPS block";
                    return false;
                }
                where = Ships;
                shipsLine = n;
                // Marks the place of the ships block among the other lines; SaveScenario writes
                // the current vessels there.
                outside.push_back(OutsideLine{OutsideLine::Ships, std::string()});
                continue;
            }
            // The character after the keyword must be a blank or the end of the line, so "GRAVITYX
            // 3" stays ordinary text. A bare "GRAVITY" does get in and is then refused for its
            // missing number.
            if (t.size() >= 7 && strncasecmp(t.c_str(), "GRAVITY", 7) == 0 &&
                (t.size() == 7 || t[7] == ' ' || t[7] == '\t')) {
                double g;
                if (!ReadNumbers(t.c_str() + 7, &g, 1)) {
                    error = Where(source, n) + "GRAVITY needs one number (m/s²), found \"" + t + "\"";
                    return false;
                }
                // With several GRAVITY lines the last one counts. The entry below keeps no number,
                // because saving writes the world's gravity at that time.
                gravity = g;
                outside.push_back(OutsideLine{OutsideLine::Gravity, std::string()});
                continue;
            }
            outside.push_back(OutsideLine{OutsideLine::Text, lines[i]});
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
                size_t b = lines[i].find_first_not_of(" \t");
                // Leading blanks go, but trailing ones stay, because the line may belong to the
                // vessel's class and is handed on as it stands. Empty lines in a block are
                // dropped.
                open->lines.emplace_back(n, lines[i].substr(b));
            }
            continue;
        }
        if (t.empty()) continue;
        if (t == "END_SHIPS") {
            where = After;
            continue;
        }
        // The first colon divides the line. The name may contain blanks, as in "My Ship:Lander";
        // the class may contain neither blanks nor a second colon.
        size_t colon = t.find(':');
        std::string name = colon == std::string::npos ? std::string() : Trim(t.substr(0, colon));
        std::string cls = colon == std::string::npos ? std::string() : Trim(t.substr(colon + 1));
        if (name.empty() || cls.empty() || cls.find_first_of(" \t:") != std::string::npos) {
            error = Where(source, n) + "expected a vessel line NAME:CLASS, found \"" + t + "\"";
            return false;
        }
        vessels.push_back(ParsedVessel());
        open = &vessels.back();
        open->name = name;
        open->className = cls;
        open->line = n;
    }
    // Tested before the missing END_SHIPS below: an open block implies that one as well, and the
    // vessel's own line is the more useful place to report.
    if (open) {
        error = Where(source, open->line) + "block of " + open->name + " has no END";
        return false;
    }
    if (inDescription) {
        error = Where(source, descriptionLine) + "BEGIN_DESC has no END_DESC";
        return false;
    }
    if (where == Ships) {
        error = Where(source, shipsLine) + "BEGIN_SHIPS has no END_SHIPS";
        return false;
    }
    return true;
}

// Puts what the vessel's lines said into its record. It overwrites the whole motion state, so
// values the block did not give come from the defaults in ScenarioState.
void ApplyScenarioState(World& w, VesselRec& v, const ScenarioState& st) {
    MotionState& m = v.motion;
    m.pos = st.rpos;
    m.vel = st.rvel;
    m.rot = EulerToMatrix(st.arot);
    m.angVel = st.vrot;
    m.resting = m.groundContact = m.justLanded = false;
    for (const auto& level : st.propellantLevels) {
        // Levels for a resource the vessel does not have are skipped without an error. Pairs are
        // applied in file order, so for a repeated index the last one wins.
        if (level.first < 0 || static_cast<size_t>(level.first) >= v.propellants.size()) continue;
        PropellantRec& p = v.propellants[static_cast<size_t>(level.first)];
        // Limits the fraction to 0..1: a level of 1.5 fills the resource to maxMass, and -0.2
        // empties it.
        double f = level.second < 0 ? 0 : (level.second > 1 ? 1 : level.second);
        p.mass = f * p.maxMass;
    }
    // Has to come last: PlaceResting finds the lowest point from the position and orientation set
    // above, shifts the vessel onto the ground and clears the RVEL and VROT values.
    if (st.landed) w.PlaceResting(v);
}

}  // namespace

// Gives the shortest text, from 6 digits up, that reads back as the same double. 0.5 is done at 6
// digits, while 123456789 first gives 1.23457e+08 and needs 9. 17 digits suffice for every double;
// with a smaller maxPrecision the last, rounded attempt is returned.
std::string FormatNumber(double x, int maxPrecision) {
    if (x == 0) return "0";  // also -0
    char buf[40];
    for (int precision = 6; precision <= maxPrecision; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, x);
        if (std::strtod(buf, nullptr) == x) break;
    }
    return buf;
}

// Loads in stages: parse the text, create the vessels and let them read their blocks, dock them,
// then finish them. The text is parsed before the world is touched, so a malformed file changes
// nothing.
bool LoadScenario(World& w, const std::string& text, const std::string& source, std::string& error) {
    std::vector<OutsideLine> outside;
    std::vector<ParsedVessel> parsed;
    double gravity = w.gravity;
    if (!ParseText(text, source, outside, parsed, gravity, error)) return false;

    CallGuard guard(w);
    double oldGravity = w.gravity;
    w.gravity = gravity;
    std::vector<VesselRec*> created;
    // Sized once and filled by index, since the docking pass needs each vessel's state again after
    // all blocks are read.
    std::vector<ScenarioState> states(parsed.size());
    // Undoes a partial load: deletes the vessels created so far, restores gravity and returns
    // false, so callers can write "return fail(...)". w.outside needs no undoing because it is
    // replaced only after the last step that can fail.
    auto fail = [&](const std::string& why) {
        error = why;
        for (VesselRec* v : created) w.DeleteVessel(*v, nullptr);
        w.gravity = oldGravity;
        return false;
    };
    for (size_t i = 0; i < parsed.size(); ++i) {
        const ParsedVessel& pv = parsed[i];
        std::string why;
        VesselRec* v = w.BeginVessel(pv.name, pv.className, why);
        if (!v) return fail(Where(source, pv.line) + why);
        created.push_back(v);
        ScenarioState& st = states[i];
        st.source = source;
        // Until the vessel fetches its first line, errors point at its NAME:CLASS line.
        st.line = pv.line;
        BlockReader reader;
        reader.lines = &pv.lines;
        reader.state = &st;
        if (v->v3) v->v3->clbkLoadStateEx(&reader, &st);
        // The load callback returns nothing, so a bad line shows up only through the state it
        // filled.
        if (!st.error.empty()) return fail(st.error);
        ApplyScenarioState(w, *v, st);
    }
    // Docking partners are known once every vessel exists.
    for (size_t i = 0; i < parsed.size(); ++i) {
        const ScenarioState& st = states[i];
        if (st.dockName.empty()) continue;
        // created and parsed run in step, because a vessel that could not be created has already
        // ended the load.
        VesselRec& a = *created[i];
        VesselRec* b = w.FindByName(st.dockName.c_str());
        std::string prefix = Where(source, st.dockLine) + "DOCKINFO of " + a.name + ": ";
        if (!b) return fail(prefix + "no vessel named " + st.dockName);
        if (a.dock.other == b->id) continue;  // both sides name each other
        std::string why;
        if (!DockPair(w, a, *b, why)) return fail(prefix + why);
    }
    w.outside = std::move(outside);
    // Comes after docking, so that every vessel is finished with all the others present and the
    // pairs joined.
    for (VesselRec* v : created) w.FinishVessel(*v);
    return true;
}

// Appends to lines without clearing it. The writer lives on the stack, so the handle is valid only
// during the callback. A vessel without v3 gets the host's default lines.
void SaveVesselLines(World& w, VesselRec& v, std::vector<std::pair<std::string, std::string>>& lines) {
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
    // A GRAVITY line is written where the loaded file had it, or else just
    // before the ships block.
    bool hasGravityLine = false, shipsWritten = false;
    // Looked up before anything is written, because a GRAVITY line may stand after the ships
    // block, and writeShips must then not add a second one.
    for (const OutsideLine& l : w.outside) hasGravityLine = hasGravityLine || l.kind == OutsideLine::Gravity;
    auto writeGravity = [&]() { out += "GRAVITY " + FormatNumber(w.gravity) + "\n"; };
    auto writeShips = [&]() {
        if (!hasGravityLine) writeGravity();
        shipsWritten = true;
        out += "BEGIN_SHIPS\n";
        std::vector<std::pair<std::string, std::string>> lines;
        // The list may change while vessels save; walk a copy of the handles.
        std::vector<uintptr_t> ids;
        for (const auto& v : w.live) ids.push_back(v->id);
        for (uintptr_t id : ids) {
            // Looked up again for each id, since a vessel saved earlier in this loop may have
            // removed this one. Vessels created meanwhile are not in the copy and are not written.
            VesselRec* v = w.Find(reinterpret_cast<OBJHANDLE>(id));
            if (!v) continue;
            lines.clear();
            SaveVesselLines(w, *v, lines);
            out += v->name + ":" + v->className + "\n";
            // The indent is for readers only; loading strips it again.
            for (const auto& l : lines) out += "  " + l.first + " " + l.second + "\n";
            out += "END\n";
        }
        out += "END_SHIPS\n";
    };
    for (const OutsideLine& l : w.outside) {
        switch (l.kind) {
        case OutsideLine::Text:
            out += l.text + "\n";
            break;
        case OutsideLine::Gravity:
            writeGravity();
            break;
        case OutsideLine::Ships:
            writeShips();
            break;
        }
    }
    // The outside lines had no ships block, for example when no scenario was loaded: the vessels
    // go at the end, with GRAVITY before them if it had no line either.
    if (!shipsWritten) writeShips();
    return out;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    // A folder opens like a file on POSIX and reads as nothing.
    std::error_code ec;
    // With an error code the test does not throw. For a path that does not exist it is false, and
    // the open below reports the reason.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": cannot read the file (it is a folder)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the file (" + std::strerror(errno) + ")";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Tests the input stream and not ss: inserting an empty file sets the fail bit on ss, yet an
    // empty file is a valid read and gives an empty text.
    if (in.bad()) {
        error = path + ": cannot read the file";
        return false;
    }
    text = ss.str();
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
    // Opening already cuts the file to nothing, so the old contents are lost even if the write
    // then fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = path + ": cannot write the file (" + std::strerror(errno) + ")";
        return false;
    }
    out << text;
    // Forces the buffered text out now, so that an error such as a full disk shows in the test
    // below and not unnoticed in the destructor.
    out.flush();
    if (!out) {
        error = path + ": cannot write the file";
        return false;
    }
    return true;
}

}  // namespace sim

using sim::RecordOf;
using sim::VesselRec;

bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    sim::BlockReader* r = static_cast<sim::BlockReader*>(scn);
    if (!r || r->magic != sim::kReaderMagic || !r->lines || r->next >= r->lines->size()) return false;
    const auto& l = (*r->lines)[r->next++];
    // A copy, so that a vessel may cut up the line without changing the parsed block. The pointer
    // handed out is good until the next call on this reader.
    r->current = l.second;
    // Keeps SetError pointing at the line the vessel is working on.
    if (r->state) r->state->line = l.first;
    line = &r->current[0];
    return true;
}

void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string) {
    sim::LineWriter* wr = static_cast<sim::LineWriter*>(scn);
    if (!wr || wr->magic != sim::kWriterMagic || !wr->lines) return;
    // A null keyword or value is stored as an empty text, as std::string cannot be built from
    // null.
    wr->lines->emplace_back(item ? item : "", string ? string : "");
}

// Records one host line in the ScenarioState and leaves the vessel itself alone; LoadScenario
// applies the state after the whole block is read. A line with an unknown keyword is ignored, and
// problems go through SetError.
void VESSEL::ParseScenarioLineEx(char* line, void* status) const {
    sim::ScenarioState* st = static_cast<sim::ScenarioState*>(status);
    if (!line || !st) return;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    size_t len = std::strcspn(p, " \t");
    const char* rest = p + len;
    while (*rest == ' ' || *rest == '\t') ++rest;
    // Compares the whole word without regard to case: "rpos" matches RPOS, "RPOSX" does not, since
    // the lengths must agree.
    auto is = [&](const char* key) { return len == std::strlen(key) && strncasecmp(p, key, len) == 0; };

    if (is("STATUS")) {
        // Only the start of the value is compared, so further words after Landed or Flying are
        // accepted. Orbiting counts as in flight.
        if (strncasecmp(rest, "Landed", 6) == 0)
            st->landed = true;
        else if (strncasecmp(rest, "Flying", 6) == 0 || strncasecmp(rest, "Orbiting", 8) == 0)
            st->landed = false;
        else
            sim::SetError(*st, std::string("STATUS must be Landed or Flying, found \"") + rest + "\"");
    } else if (is("RPOS")) {
        if (!sim::ReadVector(rest, st->rpos)) sim::SetError(*st, "RPOS needs three numbers (m)");
    } else if (is("RVEL")) {
        if (!sim::ReadVector(rest, st->rvel)) sim::SetError(*st, "RVEL needs three numbers (m/s)");
    } else if (is("AROT")) {
        if (!sim::ReadVector(rest, st->arot, RAD)) sim::SetError(*st, "AROT needs three numbers (degrees)");
    } else if (is("VROT")) {
        if (!sim::ReadVector(rest, st->vrot)) sim::SetError(*st, "VROT needs three numbers (rad/s)");
    } else if (is("PRPLEVEL")) {
        // Collected apart first, so that a line with a bad pair adds none of its levels. Several
        // PRPLEVEL lines add up.
        std::vector<std::pair<int, double>> levels;
        if (sim::ParsePropellantLevels(rest, levels))
            st->propellantLevels.insert(st->propellantLevels.end(), levels.begin(), levels.end());
        else
            sim::SetError(*st, std::string("PRPLEVEL needs INDEX:FRACTION pairs, found \"") + rest + "\"");
    } else if (is("DOCKINFO")) {
        int port = -1, otherPort = -1, used = 0;
        // %n is not counted in the result and is stored only once the comma has matched. "0:0"
        // therefore gives 2 with used still 0 and is refused, while "0:0,B" sets used to 4 and
        // leaves "B" as the name.
        if (std::sscanf(rest, "%d:%d,%n", &port, &otherPort, &used) < 2 || used == 0) {
            sim::SetError(*st, std::string("DOCKINFO needs PORT:PORT,NAME, found \"") + rest + "\"");
        } else if (port != 0 || otherPort != 0) {
            sim::SetError(*st, "DOCKINFO: vessels have docking port 0 only");
        } else {
            std::string name = sim::Trim(rest + used);
            if (name.empty())
                sim::SetError(*st, "DOCKINFO names no vessel");
            else {
                st->dockName = name;
                // The partner is looked up only after all blocks are read, when st->line has moved
                // on, so the line is remembered for that error.
                st->dockLine = st->line;
            }
        }
    }
}

// Writes the lines that ParseScenarioLineEx reads, in the same units, so that a saved vessel can
// be loaded again. Keywords and value formats in the two methods must change together.
void VESSEL::SaveDefaultState(FILEHANDLE scn) const {
    sim::World* w = sim::CurrentWorld();
    VesselRec* v = RecordOf(hVessel);
    if (!w || !v) return;
    const sim::MotionState& m = v->motion;
    oapiWriteScenario_string(scn, "STATUS", m.resting ? "Landed" : "Flying");
    oapiWriteScenario_string(scn, "RPOS", sim::VectorText(m.pos).c_str());
    oapiWriteScenario_string(scn, "RVEL", sim::VectorText(m.vel).c_str());
    // Degrees in the file, radians in the program: the factor 1/RAD here undoes the RAD used on
    // reading.
    oapiWriteScenario_string(scn, "AROT", sim::VectorText(sim::MatrixToEuler(m.rot), 1.0 / RAD, sim::kAnglePrecision).c_str());
    oapiWriteScenario_string(scn, "VROT", sim::VectorText(m.angVel).c_str());
    if (!v->propellants.empty()) {
        std::string levels;
        for (size_t i = 0; i < v->propellants.size(); ++i) {
            const sim::PropellantRec& p = v->propellants[i];
            // A resource with no capacity is written as 0, which avoids a division by zero; one
            // holding 30 of 120 is written as 0.25.
            double f = p.maxMass > 0 ? p.mass / p.maxMass : 0;
            if (!levels.empty()) levels += " ";
            levels += std::to_string(i) + ":" + sim::FormatNumber(f);
        }
        oapiWriteScenario_string(scn, "PRPLEVEL", levels.c_str());
    }
    // Both vessels of a pair write this line. On loading, the first one docks them and the second
    // finds the pair already joined.
    if (VesselRec* other = w->Find(reinterpret_cast<OBJHANDLE>(v->dock.other)))
        oapiWriteScenario_string(scn, "DOCKINFO", ("0:0," + other->name).c_str());
}

// A vessel's own scenario lines as the host reads and writes them
// (ParseScenarioLineEx, SaveDefaultState), the line-by-line access that
// vessels get to their blocks, and how a vessel is set from what was read.
//
// In the flat world (STATUS without a body):
//   STATUS Landed|Flying        resting on the ground, or in flight
//   RPOS x y z                  global position, m
//   RVEL x y z                  global velocity, m/s
//   AROT a b c                  orientation, degrees, the simulator's angles
//   VROT x y z                  turn rate about the vessel's axes, rad/s, in
//                               the simulator's sense
// Over a body (STATUS Orbiting|Landed BODY), the simulator's forms:
//   RPOS, RVEL                  relative to the body's centre
//   ELEMENTS a e i Ω ϖ L mjd    instead of RPOS/RVEL
//   POS lon lat, HEADING h, ALT m, BASE NAME:PAD   when Landed
//   AROT (degrees), VROT (degrees per second)
// AROT and VROT are the simulator's (HostMath.h: ArotToMatrix, SimulatorRate):
// the orientation in the global frame, or, Landed, in the body's turning
// frame (x to longitude 0, y to the north pole, z to longitude 90° E).
// In both:
//   PRPLEVEL i:f ..., FUEL f, THLEVEL i:f ..., ENGINE_MAIN l, ENGINE_HOVR l
//   DOCKINFO port:rport,NAME ...   engaged docking ports
//   ATTACHED id:pid,PARENT         attached as a child
// and the lines kept as read: RCSMODE, AFCMODE, NAVFREQ, XPDR, IDS, FLIGHTDATA.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "scenario/ScenarioIO.h"
#include "world/Assembly.h"
#include "world/HostMath.h"
#include "world/Motion.h"

namespace sim {

// Angles pass through a rotation matrix; their last digits are rounding.
const int kAnglePrecision = 12;

namespace {

// Largest turn rate a file may give, rad/s or degrees per second (positions
// and velocities: the host's own limits).
const double kRateLimit = 1e6;
const int kPortLimit = 1000;         // docking port and attachment indices
// A vessel given nearer its body's centre than this share of the radius is
// set on the ground above its place (no vessel flies there).
const double kDeepInside = 0.5;

const char* const kHostKeywords[] = {"STATUS",   "RPOS",     "RVEL",     "ELEMENTS", "BASE",        "POS",
                                     "HEADING",  "ALT",      "AROT",     "VROT",     "FUEL",        "PRPLEVEL",
                                     "THLEVEL",  "DOCKINFO", "ATTACHED", "RCSMODE",  "AFCMODE",     "NAVFREQ",
                                     "XPDR",     "IDS",      "FLIGHTDATA", "ENGINE_MAIN", "ENGINE_HOVR"};
// Read, kept and written back as they stand.
const char* const kKeptKeywords[] = {"RCSMODE", "AFCMODE", "NAVFREQ", "XPDR", "IDS", "FLIGHTDATA"};

bool KeywordIs(const char* p, size_t len, const char* key) {
    return len == std::strlen(key) && strncasecmp(p, key, len) == 0;
}

void SetError(ScenarioState& st, const std::string& text) {
    if (st.error.empty()) st.error = Where(st.source, st.line) + text;
}

// One number of a line: what it is, and the largest size the host takes.
struct NumberField {
    const char* name;   // as in messages: "the semi-major axis"
    double limit;
    const char* unit;   // "m", "degrees", "" for none
};

const double kAngleLimit = 1e6;   // degrees: thousands of turns, still exact to a billionth of a degree
const double kEpochLimit = 1e7;   // MJD, days either way of MJD 0 (as the file's date)
const double kEccentricityLimit = 1e6;

const NumberField kElementFields[] = {{"the semi-major axis", kPositionLimit, "m"},
                                      {"the eccentricity", kEccentricityLimit, ""},
                                      {"the inclination", kAngleLimit, "degrees"},
                                      {"the longitude of the ascending node", kAngleLimit, "degrees"},
                                      {"the longitude of periapsis", kAngleLimit, "degrees"},
                                      {"the mean longitude", kAngleLimit, "degrees"},
                                      {"the epoch", kEpochLimit, "(MJD)"}};
const NumberField kPosFields[] = {{"the longitude", kAngleLimit, "degrees"}, {"the latitude", kAngleLimit, "degrees"}};
const NumberField kHeadingField[] = {{"the heading", kAngleLimit, "degrees"}};
const NumberField kAltField[] = {{"the height", kPositionLimit, "m"}};
const NumberField kArotFields[] = {{"the first angle", kAngleLimit, "degrees"},
                                   {"the second angle", kAngleLimit, "degrees"},
                                   {"the third angle", kAngleLimit, "degrees"}};

// Reads exactly the line's numbers. A number written too large for a double
// is too large, not missing: the message names the limit it passes. False
// with the error set.
bool ReadFields(ScenarioState& st, const char* keyword, const char* text, const NumberField* fields, int n,
                double* out, const std::string& usage) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        const std::string word(start, p);
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // "inf" and "nan" are no numbers; "1e400" is one, too large.
        const bool number = end == word.c_str() + word.size() && !std::isnan(v) &&
                            word.find_first_of("0123456789") != std::string::npos;
        if (!number) {
            SetError(st, usage + ", found \"" + Trim(text) + "\"");
            return false;
        }
        if (!(std::fabs(v) <= fields[i].limit)) {
            // 1e14, not 1e+14: as the limits are written in the messages of RPOS and RVEL.
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", fields[i].limit);
            std::string limitText = limit;
            const size_t plus = limitText.find("e+");
            if (plus != std::string::npos) {
                const size_t digits = limitText.find_first_not_of('0', plus + 2);
                limitText = limitText.substr(0, plus + 1) + limitText.substr(digits);
            }
            SetError(st, std::string(keyword) + ": " + fields[i].name + " " + word + " is beyond the limit of " +
                             limitText + (fields[i].unit[0] ? " " : "") + fields[i].unit);
            return false;
        }
        out[i] = v;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0') {
        SetError(st, usage + ", found \"" + Trim(text) + "\"");
        return false;
    }
    return true;
}

bool ReadVector(const char* text, VECTOR3& v, double limit) {
    double d[3];
    if (!ReadNumbers(text, d, 3, limit)) return false;
    v = _V(d[0], d[1], d[2]);
    return true;
}

// "i:f i:f ..." items; the texts are kept beside the values.
bool ParseLevels(const char* text, std::vector<std::pair<int, double>>& out, std::vector<std::string>& items) {
    std::istringstream in(text);
    std::string item;
    bool any = false;
    while (in >> item) {
        size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        char* end = nullptr;
        errno = 0;
        long index = std::strtol(item.c_str(), &end, 10);
        if (end != item.c_str() + colon || index < 0 || index > kPortLimit * 1000 || errno == ERANGE) return false;
        const char* f = item.c_str() + colon + 1;
        double frac = std::strtod(f, &end);
        if (end == f || *end != '\0' || !std::isfinite(frac)) return false;
        out.emplace_back(static_cast<int>(index), frac);
        items.push_back(item);
        any = true;
    }
    return any;
}

// "a:b,NAME": two indices and a name (blanks before the name are not part of it).
bool ParseLinkItem(const std::string& item, ScenarioItem& out) {
    int a = -1, b = -1, used = 0;
    if (std::sscanf(item.c_str(), "%d:%d,%n", &a, &b, &used) < 2 || used == 0) return false;
    if (a < 0 || b < 0 || a > kPortLimit || b > kPortLimit) return false;
    out.port = a;
    out.otherPort = b;
    out.name = Trim(item.substr(static_cast<size_t>(used)));
    out.text = item;
    return !out.name.empty();
}

bool StartsLinkItem(const std::string& word) {
    int a = -1, b = -1, used = 0;
    return std::sscanf(word.c_str(), "%d:%d,%n", &a, &b, &used) >= 2 && used > 0;
}

// DOCKINFO's "a:b,NAME a:b,NAME ..." split into its items. A vessel's name
// may hold blanks (crew vessels are named after their members) but never a
// ':', so an item begins only at a word that reads "a:b,"; the words after
// it, with the blanks between them as they stand, belong to its name. False
// when the text does not begin with an item.
bool SplitLinkItems(const std::string& text, std::vector<std::string>& items) {
    size_t itemStart = std::string::npos, itemEnd = 0, pos = 0;
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string::npos) {
        const size_t end = std::min(text.find_first_of(" \t", pos), text.size());
        if (StartsLinkItem(text.substr(pos, end - pos))) {
            if (itemStart != std::string::npos) items.push_back(text.substr(itemStart, itemEnd - itemStart));
            itemStart = pos;
        } else if (itemStart == std::string::npos) {
            return false;
        }
        itemEnd = end;
        pos = end;
    }
    if (itemStart != std::string::npos) items.push_back(text.substr(itemStart, itemEnd - itemStart));
    return true;
}

double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

void SetGroupLevel(VesselRec& v, THGROUP_TYPE type, double level) {
    if (const ThrusterGroupRec* g = v.Group(type))
        for (int t : g->thrusters) v.thrusters[static_cast<size_t>(t)].level = level;
}

}  // namespace

bool IsHostLine(const char* line) {
    if (!line) return false;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    const size_t len = std::strcspn(p, " \t");
    for (const char* key : kHostKeywords)
        if (KeywordIs(p, len, key)) return true;
    return false;
}

static bool IsZeroVector(const VECTOR3& a) { return a.x == 0 && a.y == 0 && a.z == 0; }

bool ApplyScenarioState(World& w, VesselRec& v, const ScenarioState& st, std::string& error) {
    MotionState& m = v.motion;
    m.resting = m.groundContact = m.justLanded = false;
    v.body = st.body.empty() ? -1 : FindBody(st.body);
    v.file.keptLines = st.kept;
    const MATRIX3 arot = ArotToMatrix(st.arot * RAD);
    // The date of the place the file gives (a base's place is not known),
    // for keeping it within an assembly.
    v.file.poseDate = st.hasElements && !st.landed && v.body >= 0 ? st.elements[6] : w.startMjd;
    if (st.landed && v.body >= 0)
        v.file.poseGiven = st.hasPos || (st.base.empty() && st.hasRpos);
    else
        v.file.poseGiven = st.hasRpos || (st.hasElements && v.body >= 0);
    if (v.body < 0) {
        m.r_VB_G = st.rpos;
        m.v_VB_G = st.rvel;
        m.R_VG = arot;
        m.w_V = SimulatorRate(st.vrot);
    } else if (!st.landed) {
        VECTOR3 rel = st.rpos, vel = st.rvel;
        if (st.hasElements) {
            Elements el;
            el.a = st.elements[0];
            el.e = st.elements[1];
            el.i = st.elements[2] * RAD;
            el.lan = st.elements[3] * RAD;
            el.lonPeri = st.elements[4] * RAD;
            el.meanLon = st.elements[5] * RAD;
            el.epoch = st.elements[6];
            std::string why;
            if (!ElementsToState(BodyGM(v.body), el, w.startMjd, rel, vel, why) ||
                !(Length(rel) <= kPositionLimit && Length(vel) <= kVelocityLimit)) {
                error = Where(st.source, st.elementsLine) + "ELEMENTS of " + v.name + ": " +
                        (why.empty() ? "the orbit leaves the range the host flies" : why);
                return false;
            }
            // Its place at the epoch, where partners given so sit together.
            VECTOR3 epochVel;
            v.file.poseAtEpoch = ElementsToState(BodyGM(v.body), el, el.epoch, v.file.poseRel, epochVel, why);
        }
        // Given deep inside the body (a hand-written RPOS 0 0 0, an orbit
        // through it), the vessel is set down on the ground straight above
        // that place (at the centre: at longitude and latitude 0), level and
        // at rest, as a landed vessel of the file would be: flown from
        // there, the pull near the centre would fling it off at the host's
        // speed limit, and let fall it would crash. Nearer the surface the
        // ground rules take it up as they would in flight, and a docked
        // member that hangs below the ground keeps its pose.
        const double radius = BodyAt(v.body).radius;
        if (Length(rel) < kDeepInside * radius) {
            ScenarioState landed = st;
            landed.landed = true;
            landed.hasRpos = landed.hasElements = landed.hasArot = false;
            landed.hasPos = true;
            landed.lon = landed.lat = 0;
            if (Length(rel) > 0) {
                const VECTOR3 t = GlobalToTurning(w.Body(v.body), rel);
                landed.lon = std::atan2(t.z, t.x) / RAD;
                landed.lat = std::asin(Clamp(t.y / Length(t), -1, 1)) / RAD;
            }
            landed.posText = FormatNumber(landed.lon) + " " + FormatNumber(landed.lat);
            w.Emit("warning", v.name,
                   (st.hasElements ? Where(st.source, st.elementsLine) : st.source + ": ") + v.name + " lies " +
                       FormatNumber(Length(rel), 6) + " m from the centre of " + BodyAt(v.body).name +
                       ", deep inside it; it is set down on the ground above, at POS " + landed.posText);
            return ApplyScenarioState(w, v, landed, error);
        }
        m.r_VB_G = rel;
        m.v_VB_G = vel;
        m.R_VG = arot;
        m.w_V = SimulatorRate(st.vrot * RAD);
    } else {
        // Landed: at POS; at a base (whose place the host does not have) or
        // without POS, where RPOS points, else at longitude and latitude 0.
        // Longitude and latitude are the body's own (its turning frame at the
        // file's date). AROT, when given, is the attitude in that frame, with
        // any tilt (a launcher on its tail, a craft on a slope); HEADING then
        // only says where the nose points. Without AROT the vessel stands
        // level at its heading.
        const BodyState& b = w.Body(v.body);
        double lon = 0, lat = 0;
        if (st.hasPos) {
            lon = st.lon * RAD;
            lat = st.lat * RAD;
        } else if (st.hasRpos && Length(st.rpos) > 0) {
            const VECTOR3 t = GlobalToTurning(b, st.rpos);
            lon = std::atan2(t.z, t.x);
            lat = std::asin(Clamp(t.y / Length(t), -1, 1));
        }
        if (!v.def.hasTouchdown && st.hasAlt) v.standHeight = st.alt;
        const MATRIX3 attitude = st.hasArot ? arot : HorizonRotation(lon, lat, st.heading * RAD);
        m.R_VG = Mul(b.rot, attitude);
        m.r_VB_G = TurningToGlobal(b, SurfaceUp(lon, lat) * BodyAt(v.body).radius);
        m.v_VB_G = m.w_V = Zero3();
        LandedForm& read = v.file.landedRead;
        read.hasPos = st.hasPos;
        read.hasHeading = st.hasHeading;
        read.hasAlt = st.hasAlt;
        read.lon = st.lon;
        read.lat = st.lat;
        read.heading = st.heading;
        read.alt = st.alt;
        read.posText = st.posText;
        read.headingText = st.headingText;
        read.altText = st.altText;
        read.placed = true;
        read.hasArot = st.hasArot;
        read.arot = st.arot;
        read.attitude = attitude;
        if (!st.base.empty()) {
            v.file.atBase = true;
            v.file.baseText = st.base;
            // A place the file gave goes back with the base (the host has no
            // pads' places): without it a reload puts the vessel, and every
            // partner placed from it, at longitude and latitude 0.
            v.file.basePlaceGiven = st.hasPos || (st.hasRpos && Length(st.rpos) > 0);
        }
    }
    // Propellant: FUEL fills every resource, PRPLEVEL the ones it names.
    if (st.hasFuel) {
        if (v.propellants.empty()) v.file.keptLines.push_back(st.fuelText);
        for (PropellantRec& p : v.propellants) p.mass = Clamp(st.fuel, 0, 1) * p.maxMass;
    }
    for (size_t k = 0; k < st.propellantLevels.size(); ++k) {
        const auto& level = st.propellantLevels[k];
        if (static_cast<size_t>(level.first) >= v.propellants.size()) {
            v.file.keptPropellantItems.push_back(st.propellantItems[k]);
            continue;
        }
        PropellantRec& p = v.propellants[static_cast<size_t>(level.first)];
        p.mass = Clamp(level.second, 0, 1) * p.maxMass;
    }
    if (st.hasEngineMain) {
        const THGROUP_TYPE type = st.engineMain >= 0 ? THGROUP_MAIN : THGROUP_RETRO;
        if (v.Group(type))
            SetGroupLevel(v, type, std::fmin(std::fabs(st.engineMain), 1.0));
        else
            v.file.keptLines.push_back(st.engineMainText);
    }
    if (st.hasEngineHover) {
        if (v.Group(THGROUP_HOVER))
            SetGroupLevel(v, THGROUP_HOVER, Clamp(st.engineHover, 0, 1));
        else
            v.file.keptLines.push_back(st.engineHoverText);
    }
    for (size_t k = 0; k < st.thrusterLevels.size(); ++k) {
        const auto& level = st.thrusterLevels[k];
        if (static_cast<size_t>(level.first) >= v.thrusters.size()) {
            v.file.keptThrusterItems.push_back(st.thrusterItems[k]);
            continue;
        }
        v.thrusters[static_cast<size_t>(level.first)].level = Clamp(level.second, 0, 1);
    }
    if (st.landed) {
        w.PlaceResting(v);
        // Docked or attached, it may stand on a partner: at its own height.
        if (v.body >= 0 && st.hasAlt && v.def.hasTouchdown && (!st.docks.empty() || st.hasAttached))
            m.r_VB_G += UpAt(v, m.r_VB_G) * (st.alt - HeightAbove(v, m.r_VB_G));
        // A vessel saved in the frame it came down still reports the velocity
        // it came down with, and sheds it in its next frame: so it loads.
        if (v.body < 0 && (!IsZeroVector(st.rvel) || !IsZeroVector(st.vrot))) {
            m.v_VB_G = st.rvel;
            m.w_V = SimulatorRate(st.vrot);
            m.justLanded = true;
        }
    }
    if (v.file.atBase) v.file.basePlace = v.body >= 0 ? GlobalToTurning(w.Body(v.body), m.r_VB_G) : m.r_VB_G;
    if (!v.file.poseAtEpoch) v.file.poseRel = m.r_VB_G;
    return true;
}

}  // namespace sim

using sim::RecordOf;
using sim::VesselRec;
using sim::operator-;

bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    sim::BlockReader* r = static_cast<sim::BlockReader*>(scn);
    if (!r || r->magic != sim::kReaderMagic || !r->lines || r->next >= r->lines->size()) return false;
    const auto& l = (*r->lines)[r->next++];
    r->current = l.second;
    if (r->state) r->state->line = l.first;
    line = &r->current[0];
    return true;
}

void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string) {
    sim::LineWriter* wr = static_cast<sim::LineWriter*>(scn);
    if (!wr || wr->magic != sim::kWriterMagic || !wr->lines) return;
    sim::VesselLine l;
    l.keyword = item ? item : "";
    l.value = string ? string : "";
    l.text = l.keyword + " " + l.value;
    wr->lines->push_back(l);
}

namespace sim {

void WriteScenarioLine(FILEHANDLE scn, const std::string& text) {
    LineWriter* wr = static_cast<LineWriter*>(scn);
    if (!wr || wr->magic != kWriterMagic || !wr->lines) return;
    VesselLine l;
    const size_t cut = text.find_first_of(" \t");
    l.keyword = text.substr(0, cut);
    l.value = cut == std::string::npos ? std::string() : Trim(text.substr(cut));
    l.text = text;
    wr->lines->push_back(l);
}

}  // namespace sim

void VESSEL::ParseScenarioLineEx(char* line, void* status) const {
    sim::ScenarioState* st = static_cast<sim::ScenarioState*>(status);
    if (!line || !st) return;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    size_t len = std::strcspn(p, " \t");
    const char* rest = p + len;
    while (*rest == ' ' || *rest == '\t') ++rest;
    auto is = [&](const char* key) { return sim::KeywordIs(p, len, key); };
    using sim::SetError;

    if (is("STATUS")) {
        std::istringstream in(rest);
        std::string state, body, extra;
        in >> state >> body >> extra;
        if (strcasecmp(state.c_str(), "Landed") == 0) {
            st->landed = true;
        } else if (strcasecmp(state.c_str(), "Flying") == 0 || strcasecmp(state.c_str(), "Orbiting") == 0) {
            st->landed = false;
        } else {
            SetError(*st, std::string("STATUS must be Landed, Orbiting or Flying, with a body or none, found \"") +
                              rest + "\"");
            return;
        }
        if (!extra.empty()) {
            SetError(*st, std::string("STATUS holds more than a state and a body: \"") + rest + "\"");
        } else if (!body.empty() && sim::FindBody(body) < 0) {
            SetError(*st, "STATUS names the unknown body \"" + body + "\"");
        } else {
            st->body = body.empty() ? body : sim::BodyAt(sim::FindBody(body)).name;
        }
    } else if (is("RPOS")) {
        if (!sim::ReadVector(rest, st->rpos, sim::kPositionLimit))
            SetError(*st, "RPOS needs three numbers (m) of at most 1e14");
        st->hasRpos = true;
    } else if (is("RVEL")) {
        if (!sim::ReadVector(rest, st->rvel, sim::kVelocityLimit))
            SetError(*st, "RVEL needs three numbers (m/s) of at most 1e8");
        st->hasRvel = true;
    } else if (is("AROT")) {
        double d[3];
        if (sim::ReadFields(*st, "AROT", rest, sim::kArotFields, 3, d, "AROT needs three numbers (degrees)"))
            st->arot = _V(d[0], d[1], d[2]);
        st->hasArot = true;
    } else if (is("VROT")) {
        if (!sim::ReadVector(rest, st->vrot, sim::kRateLimit))
            SetError(*st, "VROT needs three numbers (turn rates) of at most 1e6");
    } else if (is("ELEMENTS")) {
        sim::ReadFields(*st, "ELEMENTS", rest, sim::kElementFields, 7, st->elements,
                        "ELEMENTS needs seven numbers: a e i LAN LPE L epoch");
        st->hasElements = true;
        st->elementsLine = st->line;
    } else if (is("POS")) {
        double d[2] = {0, 0};
        if (sim::ReadFields(*st, "POS", rest, sim::kPosFields, 2, d,
                            "POS needs two numbers: longitude and latitude (degrees)") &&
            (d[1] < -90 || d[1] > 90))
            SetError(*st, "POS: the latitude must lie between -90 and 90 degrees");
        st->lon = d[0];
        st->lat = d[1];
        st->hasPos = true;
        st->posText = sim::Trim(rest);
    } else if (is("HEADING")) {
        sim::ReadFields(*st, "HEADING", rest, sim::kHeadingField, 1, &st->heading, "HEADING needs one number (degrees)");
        st->hasHeading = true;
        st->headingText = sim::Trim(rest);
    } else if (is("ALT")) {
        sim::ReadFields(*st, "ALT", rest, sim::kAltField, 1, &st->alt, "ALT needs one number (m)");
        st->hasAlt = true;
        st->altText = sim::Trim(rest);
    } else if (is("BASE")) {
        st->base = sim::Trim(rest);
        if (st->base.empty()) SetError(*st, "BASE needs the name of a base and pad");
    } else if (is("PRPLEVEL")) {
        if (!sim::ParseLevels(rest, st->propellantLevels, st->propellantItems))
            SetError(*st, std::string("PRPLEVEL needs INDEX:FRACTION pairs, found \"") + rest + "\"");
    } else if (is("THLEVEL")) {
        if (!sim::ParseLevels(rest, st->thrusterLevels, st->thrusterItems))
            SetError(*st, std::string("THLEVEL needs INDEX:LEVEL pairs, found \"") + rest + "\"");
    } else if (is("FUEL") || is("ENGINE_MAIN") || is("ENGINE_HOVR")) {
        double level;
        if (!sim::ReadNumbers(rest, &level, 1, 1e300)) {
            SetError(*st, std::string(p, len) + " needs one number (a level)");
            return;
        }
        const std::string text = sim::Trim(p);
        if (is("FUEL")) {
            st->hasFuel = true;
            st->fuel = level;
            st->fuelText = text;
        } else if (is("ENGINE_MAIN")) {
            st->hasEngineMain = true;
            st->engineMain = level;
            st->engineMainText = text;
        } else {
            st->hasEngineHover = true;
            st->engineHover = level;
            st->engineHoverText = text;
        }
    } else if (is("DOCKINFO")) {
        std::vector<std::string> items;
        if (!sim::SplitLinkItems(rest, items)) {
            SetError(*st, std::string("DOCKINFO needs PORT:PORT,NAME items, found \"") + rest + "\"");
            return;
        }
        for (const std::string& item : items) {
            sim::ScenarioItem d;
            if (!sim::ParseLinkItem(item, d)) {
                SetError(*st, std::string("DOCKINFO needs PORT:PORT,NAME items, found \"") + rest + "\"");
                return;
            }
            d.line = st->line;
            st->docks.push_back(d);
        }
        if (items.empty()) SetError(*st, "DOCKINFO names no vessel");
    } else if (is("ATTACHED")) {
        sim::ScenarioItem a;
        if (!sim::ParseLinkItem(sim::Trim(rest), a)) {
            SetError(*st, std::string("ATTACHED needs ID:PARENTID,PARENT, found \"") + rest + "\"");
            return;
        }
        a.line = st->line;
        st->attached = a;
        st->hasAttached = true;
    } else {
        for (const char* key : sim::kKeptKeywords) {
            if (!is(key)) continue;
            st->kept.push_back(sim::Trim(p));
            return;
        }
    }
}

namespace {

std::string Joined(const std::vector<std::string>& items, std::string text = std::string()) {
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

// Places and headings to a billionth of a degree (a millimetre on the Earth),
// without the rounding noise of the rotation they went through.
std::string Degrees(double rad) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9f", rad / RAD);
    std::string text = buf;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// A number read as `text * toHeld` (degrees into radians): the shortest
// text that reads back as the very value held, so that a saved file loaded
// and saved again gives the same text. The quotient, or a value one step
// either side of it, is what reads back; each is written in its shortest
// form, as FormatNumber writes it.
std::string ScaledNumber(double held, double toHeld) {
    const double shown = held / toHeld;
    if (shown == 0) return "0";
    std::string best;
    for (double candidate : {shown, std::nextafter(shown, -HUGE_VAL), std::nextafter(shown, HUGE_VAL)}) {
        if (candidate * toHeld != held) continue;
        std::string text = sim::FormatNumber(candidate);
        if (best.empty() || text.size() < best.size()) best = std::move(text);
    }
    return best.empty() ? sim::FormatNumber(shown) : best;
}

std::string ScaledVector(const VECTOR3& v, double toHeld) {
    return ScaledNumber(v.x, toHeld) + " " + ScaledNumber(v.y, toHeld) + " " + ScaledNumber(v.z, toHeld);
}

// A heading in [0, 360) degrees, also where the rounding reaches 360.
std::string HeadingDegrees(double rad) {
    const std::string text = Degrees(rad);
    return text == "360" ? "0" : text;
}

// One place on the ground: within a millimetre. Positions are global, far
// from the body's centre, so their last digits are some micrometres.
const double kPlaceTolerance = 1e-3;  // m
bool SameAngle(double rad, double degrees, double tolerance) {
    const double d = std::remainder(rad - degrees * RAD, 2 * PI);
    return std::fabs(d) <= tolerance;
}

// One attitude: its axes within a billionth of a radian, what the rounding
// of the body's turn leaves of one that has not moved.
const double kAttitudeTolerance = 1e-9;
bool SameAttitude(const MATRIX3& a, const MATRIX3& b) {
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a.data[i] - b.data[i]) <= kAttitudeTolerance)) return false;
    return true;
}

// Heights to a millimetre (the same tolerance).
std::string Metres(double m) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", m);
    std::string text = buf;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

}  // namespace

void VESSEL::SaveDefaultState(FILEHANDLE scn) const {
    sim::World* w = sim::CurrentWorld();
    VesselRec* v = RecordOf(hVessel);
    if (!w || !v) return;
    const sim::MotionState& m = v->motion;
    const VECTOR3 rel = m.r_VB_G;
    const VesselRec* leader = sim::LeaderOf(*w, *v);
    if (v->body < 0) {
        oapiWriteScenario_string(scn, "STATUS", m.resting ? "Landed" : "Flying");
        oapiWriteScenario_string(scn, "RPOS", sim::VectorText(m.r_VB_G).c_str());
        oapiWriteScenario_string(scn, "RVEL", sim::VectorText(m.v_VB_G).c_str());
        oapiWriteScenario_string(scn, "AROT",
                                 sim::VectorText(sim::MatrixToArot(m.R_VG), 1.0 / RAD, sim::kAnglePrecision).c_str());
        oapiWriteScenario_string(scn, "VROT", sim::VectorText(sim::SimulatorRate(m.w_V)).c_str());
    } else if (m.resting || (leader && leader->motion.resting)) {
        const std::string body = sim::BodyAt(v->body).name;
        oapiWriteScenario_string(scn, "STATUS", ("Landed " + body).c_str());
        // Its place on the turning ground, in the body's own frame; still on
        // its pad, the simulator puts it there again.
        const sim::BodyState& b = w->Body(v->body);
        const VECTOR3 place = sim::GlobalToTurning(b, rel);
        const MATRIX3 attitude = sim::Mul(sim::Transpose(b.rot), m.R_VG);
        const bool onPad = v->file.atBase && sim::Length(place - v->file.basePlace) < 1e-3;
        if (onPad) oapiWriteScenario_string(scn, "BASE", v->file.baseText.c_str());
        double lon, lat, heading;
        sim::SurfaceCoordinates(place, attitude, lon, lat, heading);
        // Where it still stands as the file put it, the file's own texts.
        const sim::LandedForm& read = v->file.landedRead;
        // An angle of a millimetre on this body, or a billionth of a degree (what Degrees writes).
        const double angle = std::fmax(kPlaceTolerance / sim::BodyAt(v->body).radius, 1e-9 * RAD);
        // The same spot whatever its longitude (at a pole any is): then its
        // heading is taken at the file's longitude and latitude.
        const double r = sim::Length(place);
        const bool samePlace =
            read.hasPos && r > 0 &&
            sim::Length(sim::operator*(place, 1.0 / r) - sim::SurfaceUp(read.lon * RAD, read.lat * RAD)) <= angle;
        if (samePlace) heading = sim::HeadingAt(read.lon * RAD, read.lat * RAD, attitude);
        if (!onPad || v->file.basePlaceGiven)
            oapiWriteScenario_string(scn, "POS",
                                     (samePlace ? read.posText : Degrees(lon) + " " + Degrees(lat)).c_str());
        // Still standing as it was set down, it goes back as the file had
        // it: a HEADING given with AROT may be rounded, and a vessel standing
        // on its tail has no heading that its attitude could say again.
        const bool asRead = read.placed && SameAttitude(attitude, read.attitude);
        if (read.hasHeading && (asRead || SameAngle(heading, read.heading, angle)))
            oapiWriteScenario_string(scn, "HEADING", read.headingText.c_str());
        else if (read.hasHeading || !SameAngle(heading, 0, angle))
            oapiWriteScenario_string(scn, "HEADING", HeadingDegrees(heading).c_str());
        if (leader) {
            // Carried by its partner: the height of its centre places it again.
            const double height = sim::HeightAbove(*v, m.r_VB_G);
            const bool sameHeight = read.hasAlt && std::fabs(height - read.alt) <= kPlaceTolerance;
            oapiWriteScenario_string(scn, "ALT", (sameHeight ? read.altText : Metres(height)).c_str());
        } else if (read.hasAlt && (v->def.hasTouchdown || v->standHeight == read.alt)) {
            oapiWriteScenario_string(scn, "ALT", read.altText.c_str());
        } else if (!v->def.hasTouchdown && v->standHeight != 0) {
            oapiWriteScenario_string(scn, "ALT", sim::FormatNumber(v->standHeight).c_str());
        }
        // The attitude in the body's turning frame, the same at every date:
        // where the file gave it, and wherever the vessel does not stand
        // level at its heading (it came down tilted), which HEADING alone
        // would lose.
        const MATRIX3 levelAttitude = samePlace ? sim::HorizonRotation(read.lon * RAD, read.lat * RAD, heading)
                                                : sim::HorizonRotation(lon, lat, heading);
        if (read.hasArot || !SameAttitude(attitude, levelAttitude)) {
            const VECTOR3 a = sim::MatrixToArot(attitude);
            const std::string text =
                asRead && read.hasArot ? sim::VectorText(read.arot)
                                       : Degrees(a.x) + " " + Degrees(a.y) + " " + Degrees(a.z);
            oapiWriteScenario_string(scn, "AROT", text.c_str());
        }
    } else {
        const std::string body = sim::BodyAt(v->body).name;
        oapiWriteScenario_string(scn, "STATUS", ("Orbiting " + body).c_str());
        oapiWriteScenario_string(scn, "RPOS", sim::VectorText(rel).c_str());
        oapiWriteScenario_string(scn, "RVEL", sim::VectorText(m.v_VB_G).c_str());
        oapiWriteScenario_string(scn, "AROT",
                                 sim::VectorText(sim::MatrixToArot(m.R_VG), 1.0 / RAD, sim::kAnglePrecision).c_str());
        oapiWriteScenario_string(scn, "VROT", ScaledVector(sim::SimulatorRate(m.w_V), RAD).c_str());
    }
    if (!v->propellants.empty() || !v->file.keptPropellantItems.empty()) {
        std::vector<std::string> items;
        for (size_t i = 0; i < v->propellants.size(); ++i) {
            const sim::PropellantRec& p = v->propellants[i];
            double f = p.maxMass > 0 ? p.mass / p.maxMass : 0;
            items.push_back(std::to_string(i) + ":" + sim::FormatNumber(f));
        }
        oapiWriteScenario_string(scn, "PRPLEVEL", Joined(v->file.keptPropellantItems, Joined(items)).c_str());
    }
    std::vector<std::string> thrust;
    for (size_t i = 0; i < v->thrusters.size(); ++i)
        if (v->thrusters[i].level != 0) thrust.push_back(std::to_string(i) + ":" + sim::FormatNumber(v->thrusters[i].level));
    if (!thrust.empty() || !v->file.keptThrusterItems.empty())
        oapiWriteScenario_string(scn, "THLEVEL", Joined(v->file.keptThrusterItems, Joined(thrust)).c_str());
    std::vector<std::string> docks;
    for (size_t port = 0; port < v->ports.size(); ++port) {
        const sim::DockLink& link = v->ports[port];
        if (VesselRec* other = link.other ? w->Find(reinterpret_cast<OBJHANDLE>(link.other)) : nullptr)
            docks.push_back(std::to_string(port) + ":" + std::to_string(link.otherPort) + "," + other->name);
    }
    // Items naming a vessel that was not there come back, unless their port is engaged now.
    for (const std::string& item : v->file.keptDockItems) {
        const size_t port = static_cast<size_t>(std::atoi(item.c_str()));
        if (port >= v->ports.size() || !v->ports[port].other) docks.push_back(item);
    }
    if (!docks.empty()) oapiWriteScenario_string(scn, "DOCKINFO", Joined(docks).c_str());
    if (VesselRec* parent = v->attached.parent ? w->Find(reinterpret_cast<OBJHANDLE>(v->attached.parent)) : nullptr) {
        oapiWriteScenario_string(scn, "ATTACHED", (std::to_string(v->attached.id) + ":" +
                                                   std::to_string(v->attached.parentId) + "," + parent->name)
                                                      .c_str());
    } else if (!v->file.keptAttached.empty()) {
        oapiWriteScenario_string(scn, "ATTACHED", v->file.keptAttached.c_str());
    }
    for (const std::string& line : v->file.keptLines) sim::WriteScenarioLine(scn, line);
}

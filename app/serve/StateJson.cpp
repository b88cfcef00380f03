// The live state as JSON.
#include "serve/StateJson.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>

#include "classes/ClassProfile.h"
#include "run/CrewLines.h"

namespace app {

namespace {

using json = nlohmann::json;

// Longest a vessel's crew and gauges are kept without reading its saved
// lines again, s: any vessel's, and the focus vessel's, whose panel shows them.
constexpr double kRefreshSeconds = 5;
constexpr double kFocusRefreshSeconds = 0.25;
// Id of the attachment point that publishes a craft's airlock.
const char* const kAirlockPoint = "UMmu";

json Triple(const double* v) { return json::array({v[0], v[1], v[2]}); }

json Matrix(const double* m) {  // row-major
    json out = json::array();
    for (int i = 0; i < 9; ++i) out.push_back(m[i]);
    return out;
}

// The members come from the saved lines, the door and seats from the vessel's attachment points. A
// vessel without an airlock point gets neither "door" nor "freeSeats".
json CrewJson(const std::vector<std::pair<std::string, std::string>>& lines, const sim::VesselInfo& info) {
    json members = json::array();
    for (const CrewRow& c : CrewAboard(lines)) {
        members.push_back({{"function", c.function}, {"name", c.name}, {"age", c.age}, {"pulse", c.pulse},
                           {"weight", c.weight}});
    }
    json crew = {{"members", members}};
    for (const sim::AttachmentInfo& a : info.attachments) {
        // The airlock point publishes the door (rotation x) and the free seats (rotation z).
        if (!a.toParent && a.id == kAirlockPoint) {
            // A rotation of (1, 0, 2) reads as an open door with two free seats. Any x other than
            // 0 counts as open.
            crew["door"] = a.rot.x != 0 ? "open" : "closed";
            crew["freeSeats"] = static_cast<int>(a.rot.z);
        }
    }
    return crew;
}

}  // namespace

json PartJson(const std::string& label, double position, const std::string& text) {
    // For a label without a space, find gives npos and substr takes the whole label. "Landing
    // gear" would give "landing".
    std::string name = label.substr(0, label.find(' '));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {{"name", name}, {"label", label}, {"position", position}, {"text", text}};
}

json BodiesJson(sim::BodyPlaces& table, double mjd, const std::set<std::string>& names) {
    // Sets the date for the whole table; the Place calls below read from it, so this must come
    // first.
    table.At(mjd);
    json bodies = json::array();
    // Goes through the table of bodies rather than the names, so the output keeps the table's
    // order and a name the table lacks is passed over silently.
    for (int i = 0; i < sim::BodyCount(); ++i) {
        const sim::Body& body = sim::BodyAt(i);
        if (names.count(body.name) == 0 && std::string(body.name) != "Sun") continue;
        const sim::BodyPlace s = table.Place(i);
        bodies.push_back({{"name", body.name},
                          {"radius", body.radius},
                          {"gm", sim::BodyGM(i)},
                          {"pos", Triple(s.pos)},
                          {"vel", Triple(s.vel)},
                          {"rot", Matrix(s.rotation)},
                          {"parent", s.parent >= 0 ? json(sim::BodyAt(s.parent).name) : json(nullptr)}});
    }
    return bodies;
}

namespace {

// A JSON text (a string, escaped) of a name.
std::string Quoted(const std::string& text) {
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the library's default would throw and lose the whole state.
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A number as JSON, the shortest text that reads back the same; JSON has
// no infinity nor NaN: such a figure (the apoapsis of an open orbit) is null.
void Put(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The longest shortest-form double takes 24 characters, such as -2.2250738585072014e-308, so
    // the conversion fits and its error code need not be looked at. to_chars writes no terminator,
    // hence the append up to r.ptr.
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// "key":value, after a comma unless it opens its object.
void Put(std::string& out, const char* key, double value) {
    // Looks at the last character written, so out must not be empty. Right after a '{' no comma is
    // put, which lets the same call write an object's first key and its later ones.
    if (out.back() != '{') out += ',';
    out += '"';
    out += key;
    out += "\":";
    Put(out, value);
}

// Begins with a comma unconditionally, so it cannot write the first key of an object.
void PutVector(std::string& out, const char* key, const sim::Vec3& v) {
    out += ",\"";
    out += key;
    out += "\":[";
    Put(out, v.x);
    out += ',';
    Put(out, v.y);
    out += ',';
    Put(out, v.z);
    out += ']';
}

// A vessel's state less its parts and crew, and less its closing brace.
// Written field by field: a state of many vessels is written many times a
// second, and neither allocates nor builds a document on the way.
void PutVessel(std::string& out, const sim::VesselInfo& info, const sim::FlightData& f, const std::string& name,
               const std::string& className, const std::string& body) {
    // Turns the angles from radians to degrees: a heading of pi/2 is written as 90. Each angle
    // below is multiplied by it on its way out.
    const double deg = 180 / M_PI;
    out += "{\"name\":";
    out += name;
    out += ",\"class\":";
    out += className;
    out += info.plain ? ",\"plain\":true,\"body\":" : ",\"plain\":false,\"body\":";
    out += body;
    PutVector(out, "pos", info.pos);
    PutVector(out, "vel", info.vel);
    out += ',';
    out += "\"propellant\":";
    Put(out, info.propellantMass);
    Put(out, "emptyMass", info.emptyMass);
    out += ",\"flight\":{";
    Put(out, "altitude", f.altitude);
    Put(out, "vspeed", f.verticalSpeed);
    Put(out, "hspeed", f.horizontalSpeed);
    Put(out, "speed", f.speed);
    Put(out, "airspeed", f.airspeedMagnitude);
    Put(out, "dynamicPressure", f.dynamicPressure);
    Put(out, "pitch", f.pitch * deg);
    Put(out, "bank", f.bank * deg);
    Put(out, "heading", f.heading * deg);
    out += info.groundContact ? ",\"ground\":true" : ",\"ground\":false";
    // Away from a globe the two keys are left out altogether, not written as null.
    if (f.onGlobe) {
        Put(out, "lat", f.latitude * deg);
        Put(out, "lon", f.longitude * deg);
    }
    out += "},\"orbit\":";
    // This early return, like the normal end, leaves the vessel's own object open; the caller adds
    // parts and crew and then closes it.
    if (!f.hasOrbit) {
        out += "null";
        return;
    }
    out += '{';
    Put(out, "sma", f.semiMajorAxis);
    Put(out, "ecc", f.eccentricity);
    Put(out, "inc", f.inclination * deg);
    Put(out, "apoapsis", f.apoapsisAltitude);
    Put(out, "periapsis", f.periapsisAltitude);
    Put(out, "period", f.period);
    out += '}';
}

}  // namespace

// Gives the kept text or builds it again. The reference points into kept, so it holds until the
// next rebuild or until the vessel's entry is erased.
const std::string& LiveState::PartsAndCrew(sim::Simulation& sim, const sim::VesselInfo& info, Kept& kept,
                                           bool focus) {
    const auto now = std::chrono::steady_clock::now();
    const bool changed = kept.anim != info.animStates || kept.thrust != info.thrusterLevel ||
                         kept.meshes != info.meshVisible;
    const double refresh = focus ? kFocusRefreshSeconds : kRefreshSeconds;
    // An empty text marks an entry just made, which has to be read whatever the clock says. A
    // focus vessel read 0.3 s ago is read again, while another unchanged one is served from the
    // kept text.
    if (!changed && !linesChanged_ && !kept.text.empty() && now - kept.read < std::chrono::duration<double>(refresh)) {
        return kept.text;
    }
    lines_.clear();
    sim.SavedLines(info.name, lines_);
    const ClassProfile& profile = ProfileOfClass(info.className);
    json parts = json::array();
    // kept.followed still holds the position from the previous read, so the profile can compare it
    // with the present one. It must be replaced after this loop, not before.
    for (const GaugeReading& g : profile.Gauges(lines_, info.animStates, kept.followed)) {
        parts.push_back(PartJson(g.label, g.position, g.text));
    }
    const std::optional<size_t> follow = profile.FollowedAnimation();
    // An index past the vessel's animations gives no position, so the next read starts without an
    // earlier one, as the first read does.
    kept.followed = follow && *follow < info.animStates.size() ? std::optional<double>(info.animStates[*follow])
                                                               : std::nullopt;
    kept.anim = info.animStates;
    kept.thrust = info.thrusterLevel;
    kept.meshes = info.meshVisible;
    kept.read = now;
    // Starts with a comma because it is appended straight after the fields PutVessel wrote.
    kept.text = ",\"parts\":" + parts.dump(-1, ' ', false, json::error_handler_t::replace) +
                ",\"crew\":" + CrewJson(lines_, info).dump(-1, ' ', false, json::error_handler_t::replace);
    return kept.text;
}

void LiveState::Json(sim::Simulation& sim, const Pacing& pacing, std::string& out) {
    out += "{\"vessels\":[";
    // Where the list begins. A later vessel gets a comma if anything was written past this point,
    // so skipping the first vessel leaves no stray comma.
    const size_t first = out.size();
    std::set<std::string> bodies;
    sim::VesselInfo info;
    sim::FlightData flight;
    const std::string focus = sim.Focus();
    for (auto& k : kept_) k.second.seen = false;
    const size_t count = sim.VesselCount();
    for (size_t i = 0; i < count; ++i) {
        // A vessel that cannot be read is left out of this state, and since it is not marked as
        // seen its kept entry is dropped below.
        if (!sim.InfoAt(i, info) || !sim.FlightAt(i, flight)) continue;
        if (!info.body.empty()) bodies.insert(info.body);
        Kept& kept = kept_[info.name];
        // A quoted name has at least its two quotes, so an empty one means a new entry. The entry
        // is keyed by name; body and class are compared because they may differ for the same name.
        if (kept.name.empty() || kept.bodyName != info.body || kept.classNamed != info.className) {
            kept.name = Quoted(info.name);
            kept.className = Quoted(info.className);
            kept.body = info.body.empty() ? std::string("null") : Quoted(info.body);
            kept.bodyName = info.body;
            kept.classNamed = info.className;
        }
        kept.seen = true;
        if (out.size() != first) out += ',';
        PutVessel(out, info, flight, kept.name, kept.className, kept.body);
        out += PartsAndCrew(sim, info, kept, info.name == focus);
        out += '}';
    }
    // Cleared after the loop, since clearing it at the first vessel would leave the others with
    // their old lines.
    linesChanged_ = false;
    // Forgets vessels that are gone, so the map does not grow with each name ever used. erase
    // returns the next entry, which keeps the walk valid.
    for (auto k = kept_.begin(); k != kept_.end();) k = k->second.seen ? std::next(k) : kept_.erase(k);
    // The parents of the bodies flown about, so that a moon's planet shows too.
    std::set<std::string> shown = bodies;
    // The walk up the parents reads places, so the table needs its date before it, ahead of
    // BodiesJson setting the same one.
    bodies_.At(sim.Mjd());
    for (const std::string& name : bodies) {
        const int index = sim::FindBody(name);
        // Climbs until a body has no parent: from the Moon it adds the Earth and then the Sun. A
        // name that is not found starts at -1 and adds nothing.
        for (int p = index >= 0 ? bodies_.Place(index).parent : -1; p >= 0; p = bodies_.Place(p).parent) {
            shown.insert(sim::BodyAt(p).name);
        }
    }
    const std::string rest = json{{"mode", "live"},
                                  {"t", sim.SimTime()},
                                  {"frame", sim.Frame()},
                                  {"dt", sim.Dt()},
                                  {"mjd", sim.Mjd()},
                                  {"paused", pacing.paused},
                                  {"acceleration", pacing.acceleration},
                                  {"rate", pacing.rateReached},
                                  {"focus", focus},
                                  {"hud", sim.LastHudText()},
                                  {"debug", sim.DebugLine()},
                                  {"inputBox", sim.InputBoxTitle()},
                                  {"bodies", BodiesJson(bodies_, sim.Mjd(), shown)}}
                                 .dump(-1, ' ', false, json::error_handler_t::replace);
    out += "],";
    // The closing brace of rest ends the whole text, so the vessels and the other keys form one
    // object: {"vessels":[...],"acceleration":... and so on.
    out.append(rest, 1, std::string::npos);  // without its opening brace
}

}  // namespace app

// The live state as JSON.
#include "serve/StateJson.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>

#include "classes/ClassProfile.h"
#include "run/CrewLines.h"

namespace app {

namespace {

using json = nlohmann::json;

// Longest a vessel's crew and gauges are kept without reading its saved lines again, s.
constexpr double kRefreshSeconds = 5;
// Id of the attachment point that publishes a craft's airlock.
const char* const kAirlockPoint = "UMmu";

// JSON has no infinity nor NaN: such a figure (the apoapsis of an open
// orbit) is null.
json Number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

json Vector(const sim::Vec3& v) { return json::array({v.x, v.y, v.z}); }
json Triple(const double* v) { return json::array({v[0], v[1], v[2]}); }

json Matrix(const double* m) {  // row-major
    json out = json::array();
    for (int i = 0; i < 9; ++i) out.push_back(m[i]);
    return out;
}

json FlightJson(const sim::VesselInfo& info, const sim::FlightData& f) {
    json flight = {{"altitude", f.altitude},
                   {"vspeed", f.verticalSpeed},
                   {"hspeed", f.horizontalSpeed},
                   {"speed", f.speed},
                   {"airspeed", f.airspeedMagnitude},
                   {"dynamicPressure", f.dynamicPressure},
                   {"pitch", f.pitch * 180 / M_PI},
                   {"bank", f.bank * 180 / M_PI},
                   {"heading", f.heading * 180 / M_PI},
                   {"ground", info.groundContact}};
    if (f.onGlobe) {
        flight["lat"] = f.latitude * 180 / M_PI;
        flight["lon"] = f.longitude * 180 / M_PI;
    }
    return flight;
}

json OrbitJson(const sim::FlightData& f) {
    if (!f.hasOrbit) return nullptr;
    return {{"sma", f.semiMajorAxis},
            {"ecc", f.eccentricity},
            {"inc", f.inclination * 180 / M_PI},
            {"apoapsis", Number(f.apoapsisAltitude)},
            {"periapsis", f.periapsisAltitude},
            {"period", Number(f.period)}};
}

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
            crew["door"] = a.rot.x != 0 ? "open" : "closed";
            crew["freeSeats"] = static_cast<int>(a.rot.z);
        }
    }
    return crew;
}

}  // namespace

json PartJson(const std::string& label, double position, const std::string& text) {
    std::string name = label.substr(0, label.find(' '));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {{"name", name}, {"label", label}, {"position", position}, {"text", text}};
}

json BodiesJson(sim::BodyPlaces& table, double mjd, const std::set<std::string>& names) {
    table.At(mjd);
    json bodies = json::array();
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

const std::string& LiveState::PartsAndCrew(sim::Simulation& sim, const sim::VesselInfo& info, bool focus) {
    Kept& kept = kept_[info.name];
    const auto now = std::chrono::steady_clock::now();
    const bool changed = kept.anim != info.animStates || kept.thrust != info.thrusterLevel ||
                         kept.meshes != info.meshVisible;
    if (!focus && !changed && !kept.text.empty() && now - kept.read < std::chrono::duration<double>(kRefreshSeconds)) {
        return kept.text;
    }
    lines_.clear();
    sim.SavedLines(info.name, lines_);
    const ClassProfile& profile = ProfileOfClass(info.className);
    json parts = json::array();
    for (const GaugeReading& g : profile.Gauges(lines_, info.animStates, kept.followed)) {
        parts.push_back(PartJson(g.label, g.position, g.text));
    }
    const std::optional<size_t> follow = profile.FollowedAnimation();
    kept.followed = follow && *follow < info.animStates.size() ? std::optional<double>(info.animStates[*follow])
                                                               : std::nullopt;
    kept.anim = info.animStates;
    kept.thrust = info.thrusterLevel;
    kept.meshes = info.meshVisible;
    kept.read = now;
    kept.text = ",\"parts\":" + parts.dump(-1, ' ', false, json::error_handler_t::replace) +
                ",\"crew\":" + CrewJson(lines_, info).dump(-1, ' ', false, json::error_handler_t::replace);
    return kept.text;
}

namespace {

// The numbers of a vessel's state in the order of its slots (VesselJson).
size_t VesselNumbers(const sim::VesselInfo& info, const sim::FlightData& f, double* out) {
    const double deg = 180 / M_PI;
    size_t n = 0;
    for (const sim::Vec3* v : {&info.pos, &info.vel}) {
        out[n++] = v->x;
        out[n++] = v->y;
        out[n++] = v->z;
    }
    for (double value : {info.propellantMass, info.emptyMass, f.altitude, f.verticalSpeed, f.horizontalSpeed, f.speed,
                         f.airspeedMagnitude, f.dynamicPressure, f.pitch * deg, f.bank * deg, f.heading * deg}) {
        out[n++] = value;
    }
    if (f.onGlobe) {
        out[n++] = f.latitude * deg;
        out[n++] = f.longitude * deg;
    }
    if (f.hasOrbit) {
        for (double value : {f.semiMajorAxis, f.eccentricity, f.inclination * deg, f.apoapsisAltitude,
                             f.periapsisAltitude, f.period}) {
            out[n++] = value;
        }
    }
    return n;
}

}  // namespace

void LiveState::VesselJson(Kept& kept, const sim::VesselInfo& info, const sim::FlightData& f) {
    // Built whole when its form changes; otherwise its numbers are set in
    // place through the slots kept, so that a state of many vessels
    // neither allocates nor looks keys up.
    const Shape shape{info.className, info.body, f.onGlobe, f.hasOrbit, info.plain};
    double numbers[kVesselNumbers];
    const size_t count = VesselNumbers(info, f, numbers);
    json& j = kept.vessel;
    if (shape != kept.shape) {
        j = {{"name", info.name},
             {"class", info.className},
             {"plain", info.plain},
             {"body", info.body.empty() ? json(nullptr) : json(info.body)},
             {"pos", Vector(info.pos)},
             {"vel", Vector(info.vel)},
             {"propellant", info.propellantMass},
             {"emptyMass", info.emptyMass},
             {"flight", FlightJson(info, f)},
             {"orbit", OrbitJson(f)}};
        kept.shape = shape;
        json& flight = j["flight"];
        json* slots[kVesselNumbers] = {&j["pos"][0], &j["pos"][1], &j["pos"][2], &j["vel"][0], &j["vel"][1],
                                       &j["vel"][2], &j["propellant"], &j["emptyMass"], &flight["altitude"],
                                       &flight["vspeed"], &flight["hspeed"], &flight["speed"], &flight["airspeed"],
                                       &flight["dynamicPressure"], &flight["pitch"], &flight["bank"],
                                       &flight["heading"]};
        size_t n = 17;
        if (f.onGlobe) {
            slots[n++] = &flight["lat"];
            slots[n++] = &flight["lon"];
        }
        if (f.hasOrbit) {
            json& orbit = j["orbit"];
            for (const char* key : {"sma", "ecc", "inc", "apoapsis", "periapsis", "period"}) slots[n++] = &orbit[key];
        }
        kept.slots.assign(slots, slots + n);
        kept.ground = &flight["ground"];
    }
    for (size_t i = 0; i < count && i < kept.slots.size(); ++i) *kept.slots[i] = Number(numbers[i]);
    *kept.ground = info.groundContact;
}

void LiveState::Json(sim::Simulation& sim, const Pacing& pacing, std::string& out) {
    // The vessels first, each written straight into the state's text.
    out.assign("{\"vessels\":[");
    nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                              json::error_handler_t::replace);
    std::set<std::string> bodies;
    sim::VesselInfo info;
    sim::FlightData flight;
    const std::string focus = sim.Focus();
    std::set<std::string> present;
    const size_t count = sim.VesselCount();
    for (size_t i = 0; i < count; ++i) {
        if (!sim.InfoAt(i, info) || !sim.FlightAt(i, flight)) continue;
        present.insert(info.name);
        if (!info.body.empty()) bodies.insert(info.body);
        Kept& kept = kept_[info.name];
        VesselJson(kept, info, flight);
        if (out.back() != '[') out += ',';
        writer.dump(kept.vessel, false, false, 0);
        out.pop_back();  // the closing brace: the kept parts and crew go before it
        out += PartsAndCrew(sim, info, info.name == focus);
        out += '}';
    }
    for (auto k = kept_.begin(); k != kept_.end();) k = present.count(k->first) ? std::next(k) : kept_.erase(k);
    // The parents of the bodies flown about, so that a moon's planet shows too.
    std::set<std::string> shown = bodies;
    bodies_.At(sim.Mjd());
    for (const std::string& name : bodies) {
        const int index = sim::FindBody(name);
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
    out.append(rest, 1, std::string::npos);  // without its opening brace
}

}  // namespace app

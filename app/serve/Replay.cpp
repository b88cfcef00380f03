// korvan-sim view: a trace replayed in the viewer page.
#include "serve/Replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "ExitStatus.h"
#include "Options.h"
#include "ReadFile.h"
#include "StopSignals.h"
#include "classes/ClassProfile.h"
#include "script/Script.h"
#include "serve/Serve.h"
#include "serve/StateJson.h"

namespace app {

namespace {

using json = nlohmann::json;

// Ground-track points sent at most; longer tracks are thinned evenly.
constexpr size_t kMaxTrackPoints = 4000;
// J2000 (MJD): the date of time 0 when none is given.
constexpr double kJ2000Mjd = 51544.5;
constexpr double kSecondsPerDay = 86400;
// How often the view's loop looks for Ctrl-C, s.
constexpr double kInterruptPoll = 0.1;

// One CSV line into fields; double quotes group a field and "" inside is a quote.
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<double> Packed(const std::string& text) {
    std::vector<double> values;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        values.push_back(std::strtod(text.c_str() + at, nullptr));
        at = end + 1;
    }
    return values;
}

const char* const kFlightColumns[] = {"altitude_m", "vspeed_m_s", "hspeed_m_s", "airspeed_m_s", "dynamic_pressure_pa",
                                      "lat_deg", "lon_deg", "pitch_deg", "bank_deg", "heading_deg", "sma_m", "ecc",
                                      "inc_deg", "apoapsis_alt_m", "periapsis_alt_m", "period_s"};

json Flight(const TraceSample& s) {
    auto get = [&](const char* column) {
        const auto at = s.flight.find(column);
        return at == s.flight.end() ? json(nullptr) : json(at->second);
    };
    const double speed = std::sqrt(s.vel[0] * s.vel[0] + s.vel[1] * s.vel[1] + s.vel[2] * s.vel[2]);
    json f = {{"altitude", get("altitude_m")}, {"vspeed", get("vspeed_m_s")},
              {"hspeed", get("hspeed_m_s")},   {"speed", speed},
              {"airspeed", get("airspeed_m_s")}, {"dynamicPressure", get("dynamic_pressure_pa")},
              {"pitch", get("pitch_deg")},     {"bank", get("bank_deg")},
              {"heading", get("heading_deg")}, {"ground", s.ground}};
    if (s.flight.count("lat_deg")) {
        f["lat"] = get("lat_deg");
        f["lon"] = get("lon_deg");
    }
    return f;
}

json Orbit(const TraceSample& s) {
    if (!s.flight.count("sma_m")) return nullptr;
    auto get = [&](const char* column) {
        const auto at = s.flight.find(column);
        return at == s.flight.end() || !std::isfinite(at->second) ? json(nullptr) : json(at->second);
    };
    return {{"sma", get("sma_m")},           {"ecc", get("ecc")},
            {"inc", get("inc_deg")},         {"apoapsis", get("apoapsis_alt_m")},
            {"periapsis", get("periapsis_alt_m")}, {"period", get("period_s")}};
}

}  // namespace

bool ReadTraceFile(const std::string& text, const std::string& fileName, Trace& trace, std::string& error) {
    trace = Trace();
    size_t at = 0;
    int lineNo = 0;
    std::map<std::string, size_t> column;
    std::map<std::string, size_t> vesselAt;
    auto need = [&](const char* name) { return column.count(name) != 0; };
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (line.empty() || line == "\r") continue;
        const std::vector<std::string> f = CsvFields(line);
        if (column.empty()) {
            for (size_t i = 0; i < f.size(); ++i) column[f[i]] = i;
            for (const char* name : {"time", "frame", "vessel", "x", "y", "z", "vx", "vy", "vz"}) {
                if (!need(name)) {
                    error = fileName + ":1: not a korvan-sim trace: the header has no column \"" + name + "\"";
                    return false;
                }
            }
            continue;
        }
        if (f.size() != column.size()) {
            error = fileName + ":" + std::to_string(lineNo) + ": " + std::to_string(f.size()) + " fields, the header has " +
                    std::to_string(column.size());
            return false;
        }
        auto text = [&](const char* name) { return need(name) ? f[column[name]] : std::string(); };
        auto number = [&](const char* name, double& value) {
            const std::string t = text(name);
            return !t.empty() && ParseNumber(t, value);
        };
        TraceSample s;
        double frame = 0;
        if (!number("time", s.t) || !number("frame", frame)) {
            error = fileName + ":" + std::to_string(lineNo) + ": time and frame must be numbers";
            return false;
        }
        s.frame = static_cast<long>(frame);
        const char* const vectors[2][3] = {{"x", "y", "z"}, {"vx", "vy", "vz"}};
        for (int i = 0; i < 3; ++i) {
            if (!number(vectors[0][i], s.pos[i]) || !number(vectors[1][i], s.vel[i])) {
                error = fileName + ":" + std::to_string(lineNo) + ": the place and velocity must be numbers";
                return false;
            }
        }
        double value = 0;
        s.ground = number("ground", value) && value != 0;
        number("propellant_kg", s.propellant);
        number("empty_mass_kg", s.emptyMass);
        s.anim = Packed(text("anim_states"));
        s.thrusterLevels = Packed(text("thruster_levels"));
        s.body = text("body");
        for (const char* name : kFlightColumns) {
            if (number(name, value)) s.flight[name] = value;
        }
        const std::string name = text("vessel");
        auto found = vesselAt.find(name);
        if (found == vesselAt.end()) {
            found = vesselAt.emplace(name, trace.vessels.size()).first;
            trace.vessels.push_back(TraceVessel{name, text("class"), {}});
        }
        TraceVessel& vessel = trace.vessels[found->second];
        if (!vessel.samples.empty() && s.t < vessel.samples.back().t) {
            error = fileName + ":" + std::to_string(lineNo) + ": time goes back for " + name;
            return false;
        }
        vessel.samples.push_back(std::move(s));
        const double t = vessel.samples.back().t;
        if (trace.times.empty() || t > trace.times.back()) trace.times.push_back(t);
    }
    if (trace.times.empty()) {
        error = fileName + ": the trace holds no rows";
        return false;
    }
    return true;
}

std::string ReplaySource::Info() {
    json names = json::array();
    for (const TraceVessel& v : trace_.vessels) names.push_back(v.name);
    return json{{"mode", "replay"},
                {"file", fileName_},
                {"start", trace_.times.front()},
                {"end", trace_.times.back()},
                {"frames", trace_.times.size()},
                {"vessels", names}}
        .dump(-1, ' ', false, json::error_handler_t::replace);
}

LinkReply ReplaySource::State(const std::string& time) {
    double t = trace_.times.front();
    if (!time.empty() && !ParseNumber(time, t)) return {400, ErrorJson("t=" + time + " is not a number of seconds")};
    // The last frame at or before t; every vessel that has a row there.
    auto frameAt = std::upper_bound(trace_.times.begin(), trace_.times.end(), t);
    const double shown = frameAt == trace_.times.begin() ? trace_.times.front() : *(frameAt - 1);
    json vessels = json::array();
    std::set<std::string> bodies;
    long frame = 0;
    for (const TraceVessel& v : trace_.vessels) {
        const auto s = std::lower_bound(v.samples.begin(), v.samples.end(), shown,
                                        [](const TraceSample& a, double when) { return a.t < when; });
        if (s == v.samples.end() || s->t != shown) continue;
        frame = s->frame;
        // The parts the class's plot panels read from the trace.
        json parts = json::array();
        for (const ClassPlotColumn& c : ProfileOfClass(v.className).PlotColumns()) {
            const std::vector<double>& packed = std::string(c.field) == "anim_states" ? s->anim : s->thrusterLevels;
            if (c.index >= 0 && static_cast<size_t>(c.index) < packed.size()) {
                parts.push_back(PartJson(c.title, packed[static_cast<size_t>(c.index)], "from the trace"));
            }
        }
        if (!s->body.empty()) bodies.insert(s->body);
        vessels.push_back({{"name", v.name},
                           {"class", v.className},
                           {"plain", false},
                           {"body", s->body.empty() ? json(nullptr) : json(s->body)},
                           {"pos", {s->pos[0], s->pos[1], s->pos[2]}},
                           {"vel", {s->vel[0], s->vel[1], s->vel[2]}},
                           {"propellant", s->propellant},
                           {"emptyMass", s->emptyMass},
                           {"flight", Flight(*s)},
                           {"orbit", Orbit(*s)},
                           {"parts", parts},
                           {"crew", {{"members", json::array()}}}});
    }
    const double mjd = mjd_ + shown / kSecondsPerDay;
    json state = {{"mode", "replay"},
                  {"t", shown},
                  {"frame", frame},
                  {"dt", trace_.times.size() > 1 ? trace_.times[1] - trace_.times[0] : 0},
                  {"mjd", mjd},
                  {"paused", true},
                  {"acceleration", 1},
                  {"rate", 0},
                  {"focus", trace_.vessels.front().name},
                  {"hud", ""},
                  {"debug", ""},
                  {"inputBox", ""},
                  {"vessels", vessels}};
    {
        std::lock_guard<std::mutex> lock(bodiesMutex_);
        state["bodies"] = BodiesJson(bodies_, mjd, bodies);
    }
    return {200, state.dump(-1, ' ', false, json::error_handler_t::replace)};
}

LinkReply ReplaySource::Command(const std::string&) {
    return {409, ErrorJson("a replay takes no commands: it shows a recorded trace")};
}

LinkReply ReplaySource::Until(const std::string&, double) {
    return {409, ErrorJson("a replay takes no waits: it shows a recorded trace")};
}

LinkReply ReplaySource::Track(const std::string& vessel) {
    for (const TraceVessel& v : trace_.vessels) {
        if (v.name != vessel) continue;
        json points = json::array();
        const size_t step = std::max<size_t>(1, v.samples.size() / kMaxTrackPoints);
        for (size_t i = 0; i < v.samples.size(); i += step) {
            const auto& f = v.samples[i].flight;
            const auto lat = f.find("lat_deg"), lon = f.find("lon_deg");
            if (lat != f.end() && lon != f.end()) points.push_back({lon->second, lat->second});
        }
        return {200, json{{"vessel", vessel}, {"points", points}}.dump()};
    }
    return {404, ErrorJson("the trace has no vessel named \"" + vessel + "\"")};
}

int ViewMain(int argc, const char* const* argv) {
    std::string tracePath;
    ServerOptions server;
    double mjd = kJ2000Mjd;
    CLI::App app{"korvan-sim view: replay a trace of a run (run --trace, fly --trace) in the browser's 3-D view, "
                 "with a time slider.",
                 "korvan-sim view"};
    app.add_option("TRACE", tracePath, "The trace (CSV).")->type_name("FILE.csv")->required();
    app.add_option("--mjd", mjd,
                   "Date of the trace's time 0 (MJD), where the bodies stood and how they were turned (default "
                   "51544.5, J2000; the scenario's Date line gives it).")
        ->type_name("MJD");
    app.add_option("--port", server.port, kPortHelp)->type_name("PORT");
    app.add_option("--listen", server.listen, kListenHelp)->type_name("ADDR");
    app.footer("\nAt start the first line of standard output is the URL to open: http://127.0.0.1:PORT/?token=TOKEN\n"
               "Ctrl-C ends it.");
    int exitStatus = kExitOk;
    if (!ParseOrExit(app, argc - 1, argv + 1, exitStatus)) return exitStatus;
    std::string text, error;
    if (!platform::ReadWholeFile(tracePath, text, error)) {
        std::cerr << "korvan-sim view: cannot read the trace " << tracePath << ": " << error << '\n';
        return kExitError;
    }
    Trace trace;
    if (!ReadTraceFile(text, tracePath, trace, error)) {
        std::cerr << "korvan-sim view: " << error << '\n';
        return kExitError;
    }
    if (!CheckServerOptions(server, error)) {
        std::cerr << "korvan-sim view: " << error << '\n';
        return kExitError;
    }
    ReplaySource source(std::move(trace), tracePath, mjd);
    WebServer web(server, source);
    if (!web.Start(error)) {
        std::cerr << "korvan-sim view: " << error << '\n';
        return kExitError;
    }
    std::cout << web.Url() << std::endl;
    std::cerr << "korvan-sim view: serving " << tracePath << " on " << web.Url() << " (Ctrl-C ends it)" << std::endl;
    platform::CatchStopRequests();
    while (platform::StopRequest() == 0) std::this_thread::sleep_for(std::chrono::duration<double>(kInterruptPoll));
    web.Stop();
    return kExitOk;
}

}  // namespace app

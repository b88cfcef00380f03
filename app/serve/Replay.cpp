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
#include <csv.h>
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

// Splits a field of numbers joined by semicolons: "0.5;1;0" gives three values and an empty field
// none. strtod stops at the semicolon by itself. An empty or unreadable item counts as 0 and keeps
// its place, so "1;;2" gives 1, 0, 2 and the later indices stay right; a semicolon at the end adds
// nothing.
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

// The optional columns that Row copies into TraceSample::flight under these same names. Flight,
// Orbit and Track look them up by name, so a name changed here must change there too, or the value
// turns into null or drops out.
const char* const kFlightColumns[] = {"altitude_m", "vspeed_m_s", "hspeed_m_s", "airspeed_m_s", "dynamic_pressure_pa",
                                      "lat_deg", "lon_deg", "pitch_deg", "bank_deg", "heading_deg", "sma_m", "ecc",
                                      "inc_deg", "apoapsis_alt_m", "periapsis_alt_m", "period_s"};

// A column the row has no number for becomes null, so the page can tell "not recorded" from 0.
// Speed is not read from a column but taken as the length of the velocity: (3, 4, 0) gives 5.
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
    // Unlike the other values, latitude and longitude are left out altogether when the row has no
    // latitude.
    if (s.flight.count("lat_deg")) {
        f["lat"] = get("lat_deg");
        f["lon"] = get("lon_deg");
    }
    return f;
}

// Gives null instead of an object when the row has no semi-major axis. Within the object, a
// missing or non-finite element becomes null, since JSON can write neither infinity nor NaN.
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

namespace {

// The trace's rows as libcsv gives them, each taken into the trace at once.
class TraceReader {
public:
    // Keeps references to both arguments, which must outlive the reader. One reader serves one
    // file: the header's columns, the line count and the first error stay in it.
    TraceReader(const std::string& fileName, Trace& trace) : fileName_(fileName), trace_(trace) {}
    bool Read(const std::string& text, std::string& error);

private:
    // libcsv calls this with a finished field; it is static because a C library cannot call a
    // member function, and user carries the reader. The line on which a row's first field ends is
    // kept for the messages, so a later field quoted across line breaks does not move it. The
    // field is copied, since libcsv reuses its buffer.
    static void OnField(void* data, size_t size, void* user) {
        TraceReader& r = *static_cast<TraceReader*>(user);
        if (r.fields_.empty()) r.rowStart_ = r.line_;
        r.fields_.emplace_back(static_cast<const char*>(data), size);
    }
    // After the first error further rows are passed over, so the message names the first thing
    // wrong. The fields are cleared in either case; otherwise the next row would be added to this
    // one.
    static void OnRow(int, void* user) {
        TraceReader& r = *static_cast<TraceReader*>(user);
        if (r.error_.empty()) r.Row();
        r.fields_.clear();
    }
    void Row();
    std::string At(int line) const { return fileName_ + ":" + std::to_string(line) + ": "; }

    const std::string& fileName_;
    Trace& trace_;
    std::map<std::string, size_t> column_;
    // Index into trace_.vessels. An index stays right when the vector grows and moves its
    // elements, where a pointer would not.
    std::map<std::string, size_t> vesselAt_;
    std::vector<std::string> fields_;
    int line_ = 0;      // being read
    int rowStart_ = 0;  // where the row being read began
    std::string error_;
};

// Feeds the text to libcsv, which calls OnField and OnRow from within csv_parse and csv_fini; a
// fault found in Row comes back through error_, checked between the lines. On failure the trace
// keeps the rows taken so far, so the caller must not use it.
bool TraceReader::Read(const std::string& text, std::string& error) {
    csv_parser parser;
    // Strict mode reports misplaced quotes as an error instead of taking them as text, and the
    // second flag does the same for a quoted field still open at the end of the file.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        error = fileName_ + ": cannot start the CSV reader";
        return false;
    }
    // One line at a time, so that each row knows where it began.
    size_t at = 0;
    while (at < text.size() && error_.empty()) {
        size_t end = text.find('\n', at);
        // The piece includes its line break, which libcsv needs to end the row. The last piece may
        // have none: "a\nb" is fed as 2 bytes and then 1.
        end = end == std::string::npos ? text.size() : end + 1;
        ++line_;
        // csv_parse returns the number of bytes it took; fewer than it was given means a syntax
        // error.
        if (csv_parse(&parser, text.data() + at, end - at, OnField, OnRow, this) != end - at) {
            error_ = At(line_) + "not CSV: " + csv_strerror(csv_error(&parser));
        }
        at = end;
    }
    // Delivers the last row if the file does not end with a line break, through the same
    // callbacks. It must therefore come before the test for an empty trace, which would otherwise
    // refuse a file whose one data row is unfinished.
    if (error_.empty() && csv_fini(&parser, OnField, OnRow, this) != 0) {
        error_ = At(line_) + "not CSV: " + csv_strerror(csv_error(&parser));
    }
    csv_free(&parser);
    // A header alone is an error as well. Info and State rely on this: they take the first and
    // last time without asking whether there is one.
    if (error_.empty() && trace_.times.empty()) error_ = fileName_ + ": the trace holds no rows";
    error = error_;
    return error_.empty();
}

// The first row is the header and fills column_; each later one becomes a sample of its vessel.
// Columns may stand in any order, and unknown ones are carried along without being used. On an
// error it sets error_ and returns before adding a sample.
void TraceReader::Row() {
    const std::vector<std::string>& f = fields_;
    auto need = [&](const char* name) { return column_.count(name) != 0; };
    if (column_.empty()) {
        for (size_t i = 0; i < f.size(); ++i) column_[f[i]] = i;
        for (const char* name : {"time", "frame", "vessel", "x", "y", "z", "vx", "vy", "vz"}) {
            if (!need(name)) {
                error_ = At(rowStart_) + "not a korvan-sim trace: the header has no column \"" + name + "\"";
                return;
            }
        }
        return;
    }
    // With as many fields as columns, each index in column_ is valid for this row, so the lookups
    // below need no range check.
    if (f.size() != column_.size()) {
        error_ = At(rowStart_) + std::to_string(f.size()) + " fields, the header has " + std::to_string(column_.size());
        return;
    }
    auto text = [&](const char* name) { return need(name) ? f[column_[name]] : std::string(); };
    // False for a column that is missing, a field that is empty and a text that is no number. The
    // required columns turn this into an error; for the optional ones below the result is dropped
    // or decides whether a value is stored.
    auto number = [&](const char* name, double& value) {
        const std::string t = text(name);
        return !t.empty() && ParseNumber(t, value);
    };
    TraceSample s;
    double frame = 0;
    if (!number("time", s.t) || !number("frame", frame)) {
        error_ = At(rowStart_) + "time and frame must be numbers";
        return;
    }
    // A fraction is cut off: 12.9 becomes frame 12.
    s.frame = static_cast<long>(frame);
    const char* const vectors[2][3] = {{"x", "y", "z"}, {"vx", "vy", "vz"}};
    for (int i = 0; i < 3; ++i) {
        if (!number(vectors[0][i], s.pos[i]) || !number(vectors[1][i], s.vel[i])) {
            error_ = At(rowStart_) + "the place and velocity must be numbers";
            return;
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
        // A column without a number is left out of the map rather than stored as 0; Flight and
        // Orbit take the missing entry as "not recorded".
        if (number(name, value)) s.flight[name] = value;
    }
    const std::string name = text("vessel");
    // Vessels are listed in the order of their first rows, and the class is taken from that first
    // row. The index stored is the size before the push, which is where the new vessel lands.
    auto found = vesselAt_.find(name);
    if (found == vesselAt_.end()) {
        found = vesselAt_.emplace(name, trace_.vessels.size()).first;
        trace_.vessels.push_back(TraceVessel{name, text("class"), {}});
    }
    TraceVessel& vessel = trace_.vessels[found->second];
    // Samples of one vessel must not go back in time, because State finds them by binary search.
    // Equal times pass; rows of different vessels are not compared here.
    if (!vessel.samples.empty() && s.t < vessel.samples.back().t) {
        error_ = At(rowStart_) + "time goes back for " + name;
        return;
    }
    vessel.samples.push_back(std::move(s));
    const double t = vessel.samples.back().t;
    // The frame times of the whole trace, strictly rising: two vessels with rows at 0 and 10 give
    // 0, 0, 10, 10 in the file but 0, 10 here. State's upper_bound depends on that order.
    if (trace_.times.empty() || t > trace_.times.back()) trace_.times.push_back(t);
}

}  // namespace

// Empties the trace first, so nothing of an earlier file remains. Only after a true result does it
// hold at least one vessel and one time.
bool ReadTraceFile(const std::string& text, const std::string& fileName, Trace& trace, std::string& error) {
    trace = Trace();
    return TraceReader(fileName, trace).Read(text, error);
}

// Names the span and the vessels of the recording. Needs a trace with at least one time, as
// ReadTraceFile ensures when it succeeds.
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

// Shows the recorded frame at or before the time asked for, without interpolating. An empty time
// means the start; text that is no number is answered with 400.
LinkReply ReplaySource::State(const std::string& time) {
    double t = trace_.times.front();
    if (!time.empty() && !ParseNumber(time, t)) return {400, ErrorJson("t=" + time + " is not a number of seconds")};
    // The last frame at or before t; every vessel that has a row there.
    auto frameAt = std::upper_bound(trace_.times.begin(), trace_.times.end(), t);
    // upper_bound finds the first time after t, so the one before it is shown. With times 0, 10,
    // 20, asking for 15 gives 10 and 99 gives 20; -5 lies before the start and gives 0 instead of
    // stepping in front of the first element.
    const double shown = frameAt == trace_.times.begin() ? trace_.times.front() : *(frameAt - 1);
    json vessels = json::array();
    std::set<std::string> bodies;
    long frame = 0;
    for (const TraceVessel& v : trace_.vessels) {
        const auto s = std::lower_bound(v.samples.begin(), v.samples.end(), shown,
                                        [](const TraceSample& a, double when) { return a.t < when; });
        // A vessel without a row at exactly this time is left out, for instance before it appears
        // or after its last row. Comparing doubles for equality works because shown is itself a
        // time copied from a sample.
        if (s == v.samples.end() || s->t != shown) continue;
        frame = s->frame;
        // The parts the class's plot panels read from the trace.
        json parts = json::array();
        for (const ClassPlotColumn& c : ProfileOfClass(v.className).PlotColumns()) {
            // Any field name other than anim_states reads the thruster levels.
            const std::vector<double>& packed = std::string(c.field) == "anim_states" ? s->anim : s->thrusterLevels;
            // A row may hold fewer values than the class has plot columns, or none at all; such
            // parts are left out of the list.
            if (c.index >= 0 && static_cast<size_t>(c.index) < packed.size()) {
                parts.push_back(PartJson(c.title, packed[static_cast<size_t>(c.index)], "from the trace"));
            }
        }
        // Collects the bodies that the shown vessels refer to, each once, to be passed to
        // BodiesJson.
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
    // The trace counts seconds and the date counts days: with the default date, t = 43200 gives
    // 51544.5 + 0.5 = 51545.
    const double mjd = mjd_ + shown / kSecondsPerDay;
    // A replay is reported as paused, at acceleration 1 and rate 0, as nothing runs by itself
    // here. dt is the gap between the first two frames, 0 if there is just one. The focus is the
    // first vessel of the trace, which exists because every time came from a vessel's row.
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
        // The lock covers the work with bodies_ and nothing more; the trace is only read here, so
        // building the vessels above needs none.
        std::lock_guard<std::mutex> lock(bodiesMutex_);
        state["bodies"] = BodiesJson(bodies_, mjd, bodies);
    }
    return {200, state.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// Answered with 409 whatever the line says, as Until does below: the request may be well formed,
// but a recording cannot carry it out.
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
            // Longitude comes first in each pair. Samples lacking either value are passed over, so
            // a trace without these columns gives an empty list and still status 200.
            if (lat != f.end() && lon != f.end()) points.push_back({lon->second, lat->second});
        }
        return {200, json{{"vessel", vessel}, {"points", points}}.dump()};
    }
    return {404, ErrorJson("the trace has no vessel named \"" + vessel + "\"")};
}

// Checks everything that can fail before it prints the URL: options, file, trace, server options
// and the start of the server each end with a message on standard error and an exit status.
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
    // The program's own name is left out, so that parsing begins one argument later. When parsing
    // ends the run, exitStatus holds what to return.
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
    // The trace is moved into the source and the local one must not be used afterwards. The source
    // is declared before the server and therefore destroyed after it.
    ReplaySource source(std::move(trace), tracePath, mjd);
    WebServer web(server, source);
    if (!web.Start(error)) {
        std::cerr << "korvan-sim view: " << error << '\n';
        return kExitError;
    }
    // std::endl flushes, so a program reading this through a pipe gets the URL at once. The
    // message for people goes to standard error, which keeps this line alone on standard output.
    std::cout << web.Url() << std::endl;
    std::cerr << "korvan-sim view: serving " << tracePath << " on " << web.Url() << " (Ctrl-C ends it)" << std::endl;
    // The loop below asks for a stop request every 0.1 s, so Ctrl-C leads to an orderly web.Stop()
    // and the normal exit status, at most about one such pause later.
    platform::CatchStopRequests();
    while (platform::StopRequest() == 0) std::this_thread::sleep_for(std::chrono::duration<double>(kInterruptPoll));
    web.Stop();
    return kExitOk;
}

}  // namespace app

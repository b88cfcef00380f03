// Event lines, JSON lines, the CSV trace and the failure messages.
#include "Output.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <nlohmann/json.hpp>

namespace app {

namespace {

// Event kinds that carry a number in `value`.
bool HasValue(const std::string& kind) { return kind == "key" || kind == "input"; }

std::string Time(double t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "t=%.2f", t);
    return buf;
}

// Trace numbers: nine significant digits keep tiny values (a 1e-16 N
// thruster) and large ones readable.
void AppendNum(std::string& out, double v) {
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%.9g", v);
    out.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void AppendCsvField(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

const size_t kRememberedNumbers = 1024;  // a power of two (see PutNumber)

void WriteJson(platform::ReplacingFile& out, const nlohmann::json& object) {
    if (!out.IsOpen()) return;
    // Texts come from modules and may hold any bytes: replace what is not UTF-8.
    out.Write(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

nlohmann::json JsonBase(double simTime, long frame, const std::string& kind) {
    nlohmann::json object;
    object["t"] = simTime;
    object["frame"] = frame;
    object["kind"] = kind;
    return object;
}

bool OpenFile(platform::ReplacingFile& file, const std::string& path, const char* what, std::string& error) {
    if (path.empty() || file.Open(path, error)) return true;
    error = "cannot write the " + std::string(what) + " file: " + error;
    return false;
}

bool CloseFile(platform::ReplacingFile& file, const char* what, std::string& error) {
    if (!file.IsOpen()) return true;
    std::string why;
    if (file.Commit(why)) return true;
    error += (error.empty() ? "" : "; ") + std::string("cannot write the ") + what + " file: " + why;
    return false;
}

}  // namespace

std::string FormatEvent(const sim::Event& e) {
    std::string line = Time(e.simTime) + " ";
    if (!e.vessel.empty() && e.kind != "created" && e.kind != "deleted" && e.kind != "focus") line += e.vessel + " ";
    if (e.kind == "hud") {
        line += e.text.empty() ? "hud cleared" : "hud: " + e.text;
    } else if (e.kind == "debug") {
        line += e.text.empty() ? "debug cleared" : "debug: " + e.text;
    } else if (e.kind == "created") {
        line += "created " + e.vessel + (e.text.empty() ? "" : " (" + e.text + ")");
    } else if (e.kind == "deleted") {
        line += "deleted " + e.vessel;
    } else if (e.kind == "focus") {
        line += "focus on " + e.vessel;
    } else if (e.kind == "key") {
        line += "key" + (e.text.empty() ? "" : " " + e.text) + ": result " + std::to_string(e.value);
    } else if (e.kind == "input-box") {
        line += "input box \"" + e.text + "\"";
    } else if (e.kind == "input") {
        line += "input \"" + e.text + "\" " + (e.value ? "accepted" : "refused");
    } else if (e.kind == "escape") {
        line += "input box closed";
    } else {
        line += e.kind + (e.text.empty() ? "" : ": " + e.text);
    }
    return line;
}

std::string CsvField(const std::string& text) {
    std::string out;
    AppendCsvField(out, text);
    return out;
}

std::string TraceHeader() {
    return "time,frame,vessel,x,y,z,vx,vy,vz,ground,propellant_kg,empty_mass_kg,anim_states,meshes_shown,"
           "thruster_levels,thruster_max_n";
}

std::string TraceRow(double simTime, long frame, const sim::VesselInfo& info) {
    std::string row;
    TraceRows().Append(row, simTime, frame, info);
    return row;
}

TraceRows::TraceRows() : numbers_(kRememberedNumbers) {}

void TraceRows::Format(Number& n, double value, uint64_t bits) {
    const int length = std::snprintf(n.text, sizeof n.text, "%.9g", value);
    n.length = static_cast<uint32_t>(length > 0 && length < static_cast<int>(sizeof n.text) ? length : 0);
    n.bits = bits;
    n.used = true;
}

void TraceRows::Start(double simTime, long frame) {
    if (frame == frame_ && simTime == simTime_) return;
    start_.clear();
    AppendNum(start_, simTime);
    char number[24];
    const int n = std::snprintf(number, sizeof number, ",%ld,", frame);
    start_.append(number, n > 0 ? static_cast<size_t>(n) : 0);
    simTime_ = simTime;
    frame_ = frame;
}

void TraceRows::Append(std::string& out, double simTime, long frame, const sim::VesselInfo& info) {
    Start(simTime, frame);
    out += start_;
    AppendState(out, info);
}

namespace {

template <typename T>
bool SameValues(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameVec(const sim::Vec3& a, const sim::Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal in everything a trace row shows, bit for bit.
bool SameRow(const sim::VesselInfo& a, const sim::VesselInfo& b) {
    return SameVec(a.pos, b.pos) && SameVec(a.vel, b.vel) && a.groundContact == b.groundContact &&
           SameNumber(a.propellantMass, b.propellantMass) && SameNumber(a.emptyMass, b.emptyMass) &&
           SameValues(a.animStates, b.animStates) && SameValues(a.thrusterLevel, b.thrusterLevel) &&
           SameValues(a.thrusterMax, b.thrusterMax) && SameValues(a.meshVisible, b.meshVisible) && a.name == b.name;
}

}  // namespace

void TraceRows::Append(std::string& out, double simTime, long frame, const sim::VesselInfo& info, size_t place) {
    Start(simTime, frame);
    out += start_;
    if (place >= places_.size()) places_.resize(place + 1);
    Remembered& r = places_[place];
    if (r.state.empty() || !SameRow(r.info, info)) {
        r.info.name = info.name;
        r.info.pos = info.pos;
        r.info.vel = info.vel;
        r.info.groundContact = info.groundContact;
        r.info.propellantMass = info.propellantMass;
        r.info.emptyMass = info.emptyMass;
        r.info.animStates = info.animStates;
        r.info.meshVisible = info.meshVisible;
        r.info.thrusterLevel = info.thrusterLevel;
        r.info.thrusterMax = info.thrusterMax;
        r.state.clear();
        AppendState(r.state, info);
    }
    out += r.state;
}

void TraceRows::AppendState(std::string& out, const sim::VesselInfo& info) {
    // The row is written in place into room for its longest form, then cut.
    const size_t numbers = 8 + info.animStates.size() + info.thrusterLevel.size() + info.thrusterMax.size();
    const size_t room = 2 * info.name.size() + 2 + numbers * (kNumberText + 1) + 2 * info.meshVisible.size() + 8;
    const size_t begin = out.size();
    out.resize(begin + room);
    char* p = &out[begin];

    const std::string& name = info.name;
    bool quote = false;
    for (char c : name) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (quote) *p++ = '"';
    for (char c : name) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    if (quote) *p++ = '"';

    for (double v : {info.pos.x, info.pos.y, info.pos.z, info.vel.x, info.vel.y, info.vel.z}) {
        *p++ = ',';
        p = PutNumber(p, v);
    }
    std::memcpy(p, info.groundContact ? ",1," : ",0,", 3);
    p += 3;
    p = PutNumber(p, info.propellantMass);
    *p++ = ',';
    p = PutNumber(p, info.emptyMass);
    // Lists joined by ';'.
    auto packed = [&](const std::vector<double>& values) {
        *p++ = ',';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) *p++ = ';';
            p = PutNumber(p, values[i]);
        }
    };
    packed(info.animStates);
    *p++ = ',';
    for (size_t i = 0; i < info.meshVisible.size(); ++i) {
        if (i > 0) *p++ = ';';
        *p++ = info.meshVisible[i] ? '1' : '0';
    }
    packed(info.thrusterLevel);
    packed(info.thrusterMax);
    out.resize(static_cast<size_t>(p - out.data()));
}

bool Output::OpenEvents(const std::string& path, std::string& error) {
    return OpenFile(events_, path, "events", error);
}

bool Output::OpenTrace(const std::string& path, std::string& error) {
    if (!OpenFile(trace_, path, "trace", error)) return false;
    if (trace_.IsOpen()) trace_.Write(TraceHeader() + '\n');
    return true;
}

bool Output::Finish(std::string& error) {
    error.clear();
    const bool events = CloseFile(events_, "events", error);
    const bool trace = CloseFile(trace_, "trace", error);
    return events && trace;
}

void Output::Event(const sim::Event& hostEvent) {
    // The host names a key by its scan code; show it as scripts write it.
    sim::Event e = hostEvent;
    long code = 0;
    const bool keyCode = e.kind == "key" && ParseInteger(e.text, code) && !KeyName(static_cast<int>(code)).empty();
    if (keyCode) e.text = KeyName(static_cast<int>(code));

    if (!quiet_) std::cout << FormatEvent(e) << '\n';
    nlohmann::json object = JsonBase(e.simTime, e.frame, e.kind);
    if (keyCode) object["code"] = code;
    if (!e.vessel.empty()) object["vessel"] = e.vessel;
    if (!e.text.empty() || e.kind == "hud" || e.kind == "debug" || e.kind == "input-box" || e.kind == "input") {
        object["text"] = e.text;
    }
    if (HasValue(e.kind)) object["value"] = e.value;
    WriteJson(events_, object);
}

void Output::ExpectFailed(const Command& command, const std::string& expected, const std::string& found,
                          double simTime, long frame) {
    const std::string where = command.file + ":" + std::to_string(command.line);
    std::cout.flush();
    std::cerr << where << ": " << command.name << " failed at " << Time(simTime) << ": expected " << expected
              << ", found " << found << '\n';
    nlohmann::json object = JsonBase(simTime, frame, "expect-failed");
    object["file"] = command.file;
    object["line"] = command.line;
    object["text"] = command.name;
    object["expected"] = expected;
    object["found"] = found;
    WriteJson(events_, object);
}

void Output::Error(const std::string& message, double simTime, long frame) {
    std::cout.flush();
    std::cerr << "korvan-sim: " << message << '\n';
    nlohmann::json object = JsonBase(simTime, frame, "error");
    object["text"] = message;
    WriteJson(events_, object);
}

void Output::Trace(const sim::Simulation& sim) {
    if (!trace_.IsOpen()) return;
    traceText_.clear();
    const size_t count = sim.VesselCount();
    for (size_t i = 0; i < count; ++i) {
        if (!sim.InfoAt(i, traceInfo_)) continue;
        traceRows_.Append(traceText_, sim.SimTime(), sim.Frame(), traceInfo_, i);
        traceText_ += '\n';
    }
    trace_.Write(traceText_);
}

void Output::FinalState(const sim::Simulation& sim) {
    if (quiet_) return;
    sim::VesselInfo v;
    for (const std::string& name : sim.VesselNames()) {
        if (!sim.Info(name, v)) continue;
        const double speed = std::sqrt(v.vel.x * v.vel.x + v.vel.y * v.vel.y + v.vel.z * v.vel.z);
        char line[256];
        std::snprintf(line, sizeof line, "%s at (%.2f, %.2f, %.2f) m, %.2f m/s, empty mass %.0f kg, propellant %.0f kg",
                      v.groundContact ? "on the ground" : "flying", v.pos.x, v.pos.y, v.pos.z, speed, v.emptyMass,
                      v.propellantMass);
        std::cout << Time(sim.SimTime()) << ' ' << name << " (" << v.className << "): " << line << '\n';
    }
}

void Output::Summary(int expectations, int failed) {
    if (expectations == 0) return;
    std::cout << "korvan-sim: " << expectations << " expectation" << (expectations == 1 ? "" : "s") << ", "
              << failed << " failed" << std::endl;
}

}  // namespace app

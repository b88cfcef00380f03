// Event lines, JSON lines, the CSV trace and the failure messages.
#include "run/Output.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <nlohmann/json.hpp>

#include "classes/ClassProfile.h"
#include "run/Summary.h"

namespace app {

namespace {

// Event kinds that carry a number in `value`.
bool IsFlightEvent(const std::string& kind) {
    // An exact match. Event counts just these kinds in flightEvents_, so FlightEventCount gives 0
    // for other ones.
    for (const char* k : kFlightEventKinds) {
        if (kind == k) return true;
    }
    return false;
}

// Decides whether the JSON line gets a "value". It goes by kind and not by the number, because 0
// has a meaning too: a refused input.
bool HasValue(const std::string& kind) { return kind == "key" || kind == "input"; }

// The time stamp shared by console lines and failure messages. Two decimals are for reading; the
// events file keeps microseconds (see JsonBase).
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

// Quotes a text only when it holds a separator, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". PutText follows the same rule for trace rows, so the two have to
// change together.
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
// Room of a body's name.
const size_t kBodyNameRoom = 32;
// Simulation time within which a trace row counts as due, s.
const double kTraceTimeMargin = 1e-9;
// The angles of FlightData are turned into degrees with this for the columns ending in _deg.
const double kDegreesPerRadian = 180.0 / M_PI;

// The trace's columns that hold one number. The flight-data columns are
// written from this table, in its order, after the packed ones.
enum class Numeric {
    // An enumerator needs a row in kNumericColumns to be found by name, and a case in ReadNumeric:
    // without the case its value reads as missing.
    X, Y, Z, Vx, Vy, Vz, Ground, Propellant, EmptyMass,
    Altitude, VerticalSpeed, HorizontalSpeed, Airspeed, DynamicPressure, Latitude, Longitude, Pitch, Bank, Heading,
    SemiMajorAxis, Eccentricity, Inclination, Apoapsis, Periapsis, Period,
};
// Ties a column's name in the CSV to the value ReadNumeric picks for it.
struct NumericColumn {
    const char* name;
    Numeric what;
    bool flight;  // a flight-data column
};
// The order matters twice: the flight columns appear in the CSV in this order, and
// TraceNumberColumnName and ReadTraceNumber take a position in this table as their column index.
// Rows with `flight` false are here for lookup by name; TraceHeader and AppendState place them by
// hand.
const NumericColumn kNumericColumns[] = {
    {"x", Numeric::X, false},
    {"y", Numeric::Y, false},
    {"z", Numeric::Z, false},
    {"vx", Numeric::Vx, false},
    {"vy", Numeric::Vy, false},
    {"vz", Numeric::Vz, false},
    {"ground", Numeric::Ground, false},
    {"propellant_kg", Numeric::Propellant, false},
    {"empty_mass_kg", Numeric::EmptyMass, false},
    {"altitude_m", Numeric::Altitude, true},
    {"vspeed_m_s", Numeric::VerticalSpeed, true},
    {"hspeed_m_s", Numeric::HorizontalSpeed, true},
    {"airspeed_m_s", Numeric::Airspeed, true},
    {"dynamic_pressure_pa", Numeric::DynamicPressure, true},
    {"lat_deg", Numeric::Latitude, true},
    {"lon_deg", Numeric::Longitude, true},
    {"pitch_deg", Numeric::Pitch, true},
    {"bank_deg", Numeric::Bank, true},
    {"heading_deg", Numeric::Heading, true},
    {"sma_m", Numeric::SemiMajorAxis, true},
    {"ecc", Numeric::Eccentricity, true},
    {"inc_deg", Numeric::Inclination, true},
    {"apoapsis_alt_m", Numeric::Apoapsis, true},
    {"periapsis_alt_m", Numeric::Periapsis, true},
    {"period_s", Numeric::Period, true},
};
const size_t kNumericColumnCount = sizeof kNumericColumns / sizeof kNumericColumns[0];

// A column's value; false for one that means nothing for this vessel now (no
// place on a globe in the flat world, no orbit on the ground).
bool ReadNumeric(Numeric what, const sim::VesselInfo& info, const sim::FlightData& f, double& value) {
    // The latitude, longitude and orbit cases set `value` even when they return false, so callers
    // have to go by the result and not by whether `value` changed.
    switch (what) {
    case Numeric::X: value = info.pos.x; return true;
    case Numeric::Y: value = info.pos.y; return true;
    case Numeric::Z: value = info.pos.z; return true;
    case Numeric::Vx: value = info.vel.x; return true;
    case Numeric::Vy: value = info.vel.y; return true;
    case Numeric::Vz: value = info.vel.z; return true;
    case Numeric::Ground: value = info.groundContact ? 1 : 0; return true;
    case Numeric::Propellant: value = info.propellantMass; return true;
    case Numeric::EmptyMass: value = info.emptyMass; return true;
    case Numeric::Altitude: value = f.altitude; return true;
    case Numeric::VerticalSpeed: value = f.verticalSpeed; return true;
    case Numeric::HorizontalSpeed: value = f.horizontalSpeed; return true;
    case Numeric::Airspeed: value = f.airspeedMagnitude; return true;
    case Numeric::DynamicPressure: value = f.dynamicPressure; return true;
    case Numeric::Latitude: value = f.latitude * kDegreesPerRadian; return f.onGlobe;
    case Numeric::Longitude: value = f.longitude * kDegreesPerRadian; return f.onGlobe;
    case Numeric::Pitch: value = f.pitch * kDegreesPerRadian; return true;
    case Numeric::Bank: value = f.bank * kDegreesPerRadian; return true;
    case Numeric::Heading: value = f.heading * kDegreesPerRadian; return true;
    case Numeric::SemiMajorAxis: value = f.semiMajorAxis; return f.hasOrbit;
    case Numeric::Eccentricity: value = f.eccentricity; return f.hasOrbit;
    case Numeric::Inclination: value = f.inclination * kDegreesPerRadian; return f.hasOrbit;
    case Numeric::Apoapsis: value = f.apoapsisAltitude; return f.hasOrbit;
    case Numeric::Periapsis: value = f.periapsisAltitude; return f.hasOrbit;
    case Numeric::Period: value = f.period; return f.hasOrbit;
    }
    return false;
}

// Texts come from modules and may hold any bytes: replace what is not UTF-8.
std::string JsonLine(const nlohmann::json& object) {
    // An indent of -1 puts the object on one line, and line breaks inside texts are escaped, so
    // one line of the events file is one object.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Does nothing without an open events file, so callers need not ask whether one was wanted.
void WriteJson(platform::ReplacingFile& out, const nlohmann::json& object) {
    if (out.IsOpen()) out.Write(JsonLine(object) + '\n');
}

// Steps per second the event file's times are written to.
constexpr double kTimeResolution = 1e6;

// The members common to the JSON lines of events, failed expectations and reports; callers add
// their own to the object.
nlohmann::json JsonBase(double simTime, long frame, const std::string& kind) {
    nlohmann::json object;
    // Frame times add up steps that have no exact binary form: written to
    // the microsecond, 15.04 reads 15.04 and not 15.039999999999768.
    object["t"] = std::round(simTime * kTimeResolution) / kTimeResolution;
    object["frame"] = frame;
    object["kind"] = kind;
    return object;
}

// An empty path means the file is not wanted: that is a success which leaves the file closed, and
// later writers look at IsOpen.
bool OpenFile(platform::ReplacingFile& file, const std::string& path, const char* what, std::string& error) {
    if (path.empty() || file.Open(path, error)) return true;
    error = "cannot write the " + std::string(what) + " file: " + error;
    return false;
}

// Commits one file. A file that was not opened counts as a success, and a failure is added to
// `error` after "; ", so that several failed files end up in one message.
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
    // These three kinds name the vessel in their own wording below, so the prefix would show it
    // twice.
    if (!e.vessel.empty() && e.kind != "created" && e.kind != "deleted" && e.kind != "focus") line += e.vessel + " ";
    if (e.kind == "hud") {
        // For hud and debug an empty text is news in itself: the display was cleared.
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
        // Kinds without a wording of their own show as the kind, followed by the text if there is
        // one.
        line += e.kind + (e.text.empty() ? "" : ": " + e.text);
    }
    return line;
}

std::string CsvField(const std::string& text) {
    std::string out;
    AppendCsvField(out, text);
    return out;
}

// The names up to "body" are fixed text and have to match, in order, what Start (time and frame)
// and AppendState (the rest) write. The flight columns come from the table in both places and stay
// in step by themselves.
std::string TraceHeader() {
    std::string header =
        "time,frame,vessel,x,y,z,vx,vy,vz,ground,propellant_kg,empty_mass_kg,anim_states,meshes_shown,"
        "thruster_levels,thruster_max_n,class,body";
    for (const NumericColumn& c : kNumericColumns) {
        if (c.flight) header += std::string(",") + c.name;
    }
    return header;
}

TraceValue ReadTraceColumn(const sim::VesselInfo& info, const sim::FlightData& flight, const std::string& column,
                           double& value) {
    // Three outcomes: Number with `value` set, Empty for a known column that means nothing for
    // this vessel now, and Unknown for a name not in the table. The packed columns and the text
    // columns such as "class" are Unknown here as well.
    for (const NumericColumn& c : kNumericColumns) {
        if (column == c.name) return ReadNumeric(c.what, info, flight, value) ? TraceValue::Number : TraceValue::Empty;
    }
    return TraceValue::Unknown;
}

size_t TraceNumberColumnCount() { return kNumericColumnCount; }

// `column` is a position in kNumericColumns, from 0 to TraceNumberColumnCount() - 1; beyond that
// the name is empty.
const char* TraceNumberColumnName(size_t column) {
    return column < kNumericColumnCount ? kNumericColumns[column].name : "";
}

bool ReadTraceNumber(size_t column, const sim::VesselInfo& info, const sim::FlightData& flight, double& value) {
    // The range test comes first, so an index past the table gives false without reading it.
    return column < kNumericColumnCount && ReadNumeric(kNumericColumns[column].what, info, flight, value);
}

// A single row made with a throwaway TraceRows, so nothing is remembered between calls. It has no
// line end, unlike rows appended with a place.
std::string TraceRow(double simTime, long frame, const sim::VesselInfo& info, const sim::FlightData& flight) {
    std::string row;
    TraceRows().Append(row, simTime, frame, info, flight);
    return row;
}

TraceRows::TraceRows() : numbers_(kRememberedNumbers) {}

void TraceRows::Format(Number& n, double value, uint64_t bits) {
    const int length = std::snprintf(n.text, sizeof n.text, "%.9g", value);
    // snprintf returns the length the text would have needed, so a number that did not fit is
    // recorded with length 0 instead of a length past the buffer.
    n.length = static_cast<uint32_t>(length > 0 && length < static_cast<int>(sizeof n.text) ? length : 0);
    n.bits = bits;
    n.used = true;
}

// Prepares the "time,frame," beginning that the rows of one frame share, so it is formatted once
// and not for each vessel. Both values are compared, since a new time under the same frame number
// needs a new text too.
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

// Writes a row without remembering it and without a line end; the overload with a place does both.
void TraceRows::Append(std::string& out, double simTime, long frame, const sim::VesselInfo& info,
                       const sim::FlightData& flight) {
    Start(simTime, frame);
    out += start_;
    AppendState(out, info, flight);
}

namespace {

// Compares bytes and not values: 0 and -0 differ, as they do when printed, and a NaN equals
// itself, which == would deny. The element type must therefore have no padding. memcmp is kept
// away from empty vectors, whose data() may be null.
template <typename T>
bool SameValues(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameVec(const sim::Vec3& a, const sim::Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal in everything a trace row shows, bit for bit.
bool SameRow(const sim::VesselInfo& a, const sim::VesselInfo& b) {
    // Remember copies the fields compared here. A field that is to show in a row has to be added
    // to both, or a change in it goes unnoticed.
    return SameVec(a.pos, b.pos) && SameVec(a.vel, b.vel) && a.groundContact == b.groundContact &&
           std::memcmp(a.rotation, b.rotation, sizeof a.rotation) == 0 &&
           SameNumber(a.propellantMass, b.propellantMass) && SameNumber(a.emptyMass, b.emptyMass) &&
           SameValues(a.animStates, b.animStates) && SameValues(a.thrusterLevel, b.thrusterLevel) &&
           SameValues(a.thrusterMax, b.thrusterMax) && SameValues(a.meshVisible, b.meshVisible) && a.name == b.name &&
           a.className == b.className;
}

}  // namespace

// Compares a vessel with the record kept for its place. A place that has no row text yet has
// nothing to repeat, and a vessel with a body name is turned down outright, as the comparison
// covers no flight data.
bool TraceRows::Unchanged(const sim::VesselInfo& info, size_t place) const {
    return place < places_.size() && !places_[place].state.empty() && info.body.empty() &&
           SameRow(places_[place].info, info);
}

// Hands out the record of a place for the caller to refill, adding places as needed. Adding may
// move the records, so a reference should not be kept while a higher place is asked for.
sim::VesselInfo& TraceRows::Record(size_t place) {
    if (place >= places_.size()) places_.resize(place + 1);
    return places_[place].info;
}

// For a caller that refilled the record itself through Record: the old values are gone by then, so
// there is nothing to compare and the caller's `changed` decides. The stored text must exist and
// the vessel must have no body name.
bool TraceRows::Repeats(size_t place, bool changed) const {
    return !changed && place < places_.size() && !places_[place].state.empty() && places_[place].info.body.empty();
}

// Call it only after Repeats said yes for this place, as the place is not checked here. Time and
// frame are new; the rest, line end included, is the text kept by the last Append.
void TraceRows::Repeat(std::string& out, double simTime, long frame, size_t place) {
    Start(simTime, frame);
    out += start_;
    out += places_[place].state;
}

void TraceRows::Append(std::string& out, double simTime, long frame, const sim::VesselInfo& info,
                       const sim::FlightData& flight, size_t place) {
    Start(simTime, frame);
    out += start_;
    // Trace passes a record obtained from Record, whose place already exists, so this does not
    // resize and `info` stays valid.
    if (place >= places_.size()) places_.resize(place + 1);
    Remembered& r = places_[place];
    // When `info` is the record itself there is nothing to copy.
    if (&info != &r.info) Remember(r.info, info);
    // The text is kept without time and frame, which lets Repeat put a new beginning in front of
    // it.
    r.state.clear();
    AppendState(r.state, info, flight);
    r.state += '\n';
    out += r.state;
}

// Copies field by field what a trace row needs and leaves the record's other members alone.
// Assigning to the existing strings and lists can reuse their memory from the frame before.
void TraceRows::Remember(sim::VesselInfo& r, const sim::VesselInfo& info) {
    r.name = info.name;
    r.className = info.className;
    r.body = info.body;
    r.pos = info.pos;
    r.vel = info.vel;
    std::memcpy(r.rotation, info.rotation, sizeof r.rotation);
    r.groundContact = info.groundContact;
    r.propellantMass = info.propellantMass;
    r.emptyMass = info.emptyMass;
    r.animStates = info.animStates;
    r.meshVisible = info.meshVisible;
    r.thrusterLevel = info.thrusterLevel;
    r.thrusterMax = info.thrusterMax;
}

// Writes a CSV field at `at` and returns the position after it. The caller provides the room: up
// to twice the text's length plus 2, for a text made of quotes alone.
char* TraceRows::PutText(char* at, const std::string& text) {
    bool quote = false;
    // The whole text is looked at first because the opening quote has to be written before any of
    // it.
    for (char c : text) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (quote) *at++ = '"';
    for (char c : text) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    if (quote) *at++ = '"';
    return at;
}

void TraceRows::AppendState(std::string& out, const sim::VesselInfo& info, const sim::FlightData& flight) {
    // The row is written in place into room for its longest form, then cut.
    const size_t numbers = 8 + kNumericColumnCount + info.animStates.size() + info.thrusterLevel.size() +
                           info.thrusterMax.size();
    // Names count double for doubled quotes, a number takes kNumberText and its separator, and a
    // mesh takes a digit and a separator. Writing through p does not look at the end of the room,
    // so a column added below has to be counted here.
    const size_t room = 2 * (info.name.size() + info.className.size()) + 6 + numbers * (kNumberText + 1) +
                        2 * info.meshVisible.size() + 8 + kBodyNameRoom;
    const size_t begin = out.size();
    out.resize(begin + room);
    char* p = &out[begin];

    p = PutText(p, info.name);

    // Each value brings the comma before it, so none is needed after the name.
    for (double v : {info.pos.x, info.pos.y, info.pos.z, info.vel.x, info.vel.y, info.vel.z}) {
        *p++ = ',';
        p = PutNumber(p, v);
    }
    // Holds the commas on both sides, which is why the propellant follows without one.
    std::memcpy(p, info.groundContact ? ",1," : ",0,", 3);
    p += 3;
    p = PutNumber(p, info.propellantMass);
    *p++ = ',';
    p = PutNumber(p, info.emptyMass);
    // Lists joined by ';'.
    auto packed = [&](const std::vector<double>& values) {
        *p++ = ',';
        // The values 0 and 0.5 give "0;0.5"; an empty list leaves an empty field, and its comma
        // keeps the columns in place.
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) *p++ = ';';
            p = PutNumber(p, values[i]);
        }
    };
    packed(info.animStates);
    *p++ = ',';
    // Visibility flags are single digits, so they skip PutNumber: shown, hidden, shown gives
    // "1;0;1".
    for (size_t i = 0; i < info.meshVisible.size(); ++i) {
        if (i > 0) *p++ = ';';
        *p++ = info.meshVisible[i] ? '1' : '0';
    }
    packed(info.thrusterLevel);
    packed(info.thrusterMax);
    *p++ = ',';
    p = PutText(p, info.className);
    // Flight data; a field that means nothing here (no place on a globe in
    // the flat world, no orbit on the ground) stays empty.
    *p++ = ',';
    const size_t bodyLength = std::strlen(flight.body);
    // A name of kBodyNameRoom characters or more leaves the field empty, because the room reserved
    // above would not hold it.
    if (bodyLength < kBodyNameRoom) {
        std::memcpy(p, flight.body, bodyLength);
        p += bodyLength;
    }
    for (const NumericColumn& c : kNumericColumns) {
        // The other table rows were already written above, in the fixed part of the row.
        if (!c.flight) continue;
        *p++ = ',';
        double value = 0;
        // The comma is out before the value is asked for, so a missing value leaves an empty field
        // and later columns do not shift.
        if (ReadNumeric(c.what, info, flight, value)) p = PutNumber(p, value);
    }
    // Cuts off the unused room. p points into `out`, so the length includes what was there before
    // this row.
    out.resize(static_cast<size_t>(p - out.data()));
}

bool Output::OpenEvents(const std::string& path, std::string& error) {
    return OpenFile(events_, path, "events", error);
}

bool Output::OpenTrace(const std::string& path, std::string& error) {
    if (!OpenFile(trace_, path, "trace", error)) return false;
    // The header goes out on opening, before Trace can add a row.
    if (trace_.IsOpen()) trace_.Write(TraceHeader() + '\n');
    return true;
}

bool Output::OpenTrajectories(const std::string& oemPath, const std::string& czmlPath, std::string& error) {
    if (!OpenFile(oem_, oemPath, "OEM", error) || !OpenFile(czml_, czmlPath, "CZML", error)) return false;
    // One recorder serves both files, and its existence is what makes Trace take samples.
    if (oem_.IsOpen() || czml_.IsOpen()) trajectories_ = std::make_unique<TrajectoryRecorder>();
    return true;
}

bool Output::Finish(std::string& error) {
    // CloseFile adds to `error`, so a text left from before must go first.
    error.clear();
    // The trajectory files hold the whole run: their texts are made once, at the end.
    if (trajectories_) {
        if (oem_.IsOpen()) oem_.Write(trajectories_->Oem(UtcNow()));
        if (czml_.IsOpen()) czml_.Write(trajectories_->Czml("korvan-sim run"));
        // With the recorder gone, a second Finish writes no trajectory text again.
        trajectories_.reset();
    }
    // Each result goes into its own variable so that all four files are closed even when one
    // fails; calls chained with && would stop at the first failure.
    const bool events = CloseFile(events_, "events", error);
    const bool trace = CloseFile(trace_, "trace", error);
    const bool oem = CloseFile(oem_, "OEM", error);
    const bool czml = CloseFile(czml_, "CZML", error);
    return events && trace && oem && czml;
}

// Passes one event on in a fixed order: console, events file, event listener, counters, listener.
// A touchdown past its class's crash limit then sends a second event, "crash", down the same path,
// so it follows its touchdown everywhere.
void Output::Event(const sim::Event& hostEvent) {
    // The host names a key by its scan codes; show it as a pilot reads it,
    // with its modifiers ("Shift+E", "e").
    sim::Event e = hostEvent;
    int code = 0;
    std::vector<int> modifiers;
    // A key text that cannot be parsed, or whose code has no name, is shown as it came and gets no
    // "code" member.
    const bool keyCode = e.kind == "key" && ParseKeyEvent(e.text, code, modifiers) && !KeyName(code).empty();
    if (keyCode) e.text = PilotKeyName(code, modifiers);
    // A touchdown with the speeds the crash test reads: the horizon airspeed
    // the vessel came down with (kept for the landing frame).
    sim::FlightData flight;
    // Figures already on the event are kept. Without a flight source, or when it has no data for
    // the vessel, the touchdown goes out without speeds, and so without a crash check.
    if (e.kind == "touchdown" && e.figures.empty() && flightOf_ && flightOf_(e.vessel, flight)) {
        const double vertical = flight.airspeed.y;
        // The sideways speed joins both horizontal parts: x 3 and z 4 give 5 m/s.
        const double horizontal = std::hypot(flight.airspeed.x, flight.airspeed.z);
        char text[96];
        std::snprintf(text, sizeof text, ", vertical %.2f m/s, horizontal %.2f m/s", vertical, horizontal);
        e.text += text;
        e.figures = {{"vertical_m_s", vertical}, {"horizontal_m_s", horizontal}};
    }

    if (!quiet_) std::cout << FormatEvent(e) << '\n';
    nlohmann::json object = JsonBase(e.simTime, e.frame, e.kind);
    if (keyCode) object["code"] = code;
    if (!e.vessel.empty()) object["vessel"] = e.vessel;
    // These kinds carry a "text" even when it is empty, since for hud and debug that means
    // cleared; other kinds drop the member.
    if (!e.text.empty() || e.kind == "hud" || e.kind == "debug" || e.kind == "input-box" || e.kind == "input") {
        object["text"] = e.text;
    }
    if (HasValue(e.kind)) object["value"] = e.value;
    // Figures become members of the object itself, next to "t" and "kind".
    for (const auto& [name, value] : e.figures) object[name] = value;
    WriteJson(events_, object);
    if (eventListener_) eventListener_(JsonLine(object));
    // Counted per kind and vessel, the pair FlightEventCount looks up.
    if (IsFlightEvent(e.kind)) ++flightEvents_[{e.kind, e.vessel}];
    if (listener_) listener_(e);

    if (e.kind != "touchdown" || !classOf_) return;
    // Speeds down are negative and so is a limit; a class whose limit is 0 or more has no crash
    // check. With a limit of -5, a touchdown at -7.2 m/s is a crash and one at -4 is not.
    const double limit = ProfileOfClass(classOf_(e.vessel)).CrashVerticalSpeed();
    for (const auto& [name, value] : e.figures) {
        if (name != "vertical_m_s" || !(limit < 0 && value < limit)) continue;
        // Starts from the host's event, so vessel, time and frame are the touchdown's, while kind,
        // figures and text are replaced.
        sim::Event crash = hostEvent;
        crash.kind = "crash";
        crash.figures = {{"vertical_m_s", value}, {"limit_m_s", limit}};
        char text[96];
        std::snprintf(text, sizeof text, "came down at %.2f m/s, past the crash limit of %.1f m/s", value, limit);
        crash.text = text;
        // The nested call goes no deeper: its kind is "crash", which returns at the touchdown test
        // above.
        Event(crash);
    }
}

std::string ExpectFailedMessage(const Command& command, const std::string& expected, const std::string& found,
                                double simTime) {
    // Gives, for example, "a.txt:12: expect failed at t=3.50: expected 1, found 2".
    return command.file + ":" + std::to_string(command.line) + ": " + command.name + " failed at " + Time(simTime) +
           ": expected " + expected + ", found " + found;
}

long Output::FlightEventCount(const std::string& kind, const std::string& vessel) const {
    // Uses find, as this method is const and a lookup should not add an entry; a pair not seen yet
    // counts 0.
    const auto found = flightEvents_.find({kind, vessel});
    return found == flightEvents_.end() ? 0 : found->second;
}

void Output::ExpectFailed(const Command& command, const std::string& expected, const std::string& found,
                          double simTime, long frame) {
    // Event lines may still wait in the buffer of stdout; flushing puts them ahead of the message
    // on stderr when both go to one terminal.
    std::cout.flush();
    std::cerr << ExpectFailedMessage(command, expected, found, simTime) << '\n';
    nlohmann::json object = JsonBase(simTime, frame, "expect-failed");
    object["file"] = command.file;
    object["line"] = command.line;
    object["text"] = command.name;
    object["expected"] = expected;
    object["found"] = found;
    WriteJson(events_, object);
}

void Output::Error(const std::string& message, double simTime, long frame) { Report("error", message, simTime, frame); }

// Looks the same as Error on stderr; the kind in the events file tells the two apart.
void Output::Stopped(const std::string& message, double simTime, long frame) {
    Report("stopped", message, simTime, frame);
}

void Output::Report(const char* kind, const std::string& message, double simTime, long frame) {
    std::cout.flush();
    std::cerr << "korvan-sim: " << message << '\n';
    nlohmann::json object = JsonBase(simTime, frame, kind);
    object["text"] = message;
    WriteJson(events_, object);
}

// Reads "10" as frames and "0.5s" as seconds; the closing s alone decides which. `every` is reset
// first, so a refused text leaves the defaults and not the earlier setting.
bool ParseTraceEvery(const std::string& text, TraceEvery& every, std::string& error) {
    every = TraceEvery();
    const std::string bad = "--trace-every: \"" + text +
                            "\" is neither a number of frames (e.g. 10) nor of seconds (e.g. 0.5s)";
    if (!text.empty() && text.back() == 's') {
        double seconds = 0;
        // Written as !(seconds > 0) so that a NaN is refused along with zero and negative numbers.
        if (!ParseNumber(text.substr(0, text.size() - 1), seconds) || !(seconds > 0)) {
            error = bad;
            return false;
        }
        // Trace asks for seconds first; frames is set to 0 so that just one of the two is in
        // force.
        every.frames = 0;
        every.seconds = seconds;
        return true;
    }
    long frames = 0;
    if (!ParseInteger(text, frames) || frames < 1) {
        error = bad;
        return false;
    }
    every.frames = frames;
    return true;
}

// Call it once per frame. It decides whether the frame is due, then feeds up to three takers: the
// trajectory recorder, the trace sink and the CSV file.
void Output::Trace(const sim::Simulation& sim) {
    if (!trace_.IsOpen() && !trajectories_ && traceSink_ == nullptr) return;
    const double t = sim.SimTime();
    if (traceEvery_.seconds > 0) {
        // Due times are whole multiples of the interval, so rounding of the
        // step does not make the rows drift.
        if (t < nextTraceTime_ - kTraceTimeMargin) return;
        // With 0.5 s, t = 1.02 makes 1.5 the next due time, and a step across several multiples
        // gives one row. The margin matters here too: t = 0.4999999999 passes as 0.5, and without
        // it floor would give 0 and make 0.5 due a second time.
        nextTraceTime_ = (std::floor(t / traceEvery_.seconds + kTraceTimeMargin) + 1) * traceEvery_.seconds;
    } else if (traceEvery_.frames > 1 && sim.Frame() % traceEvery_.frames != 0) {
        // With 10, frames 10 and 20 are written and 15 is not.
        return;
    }
    // Sampled before the next test, because trajectories may be the only thing wanted. They follow
    // the same interval as the trace.
    if (trajectories_) trajectories_->Sample(sim);
    if (!trace_.IsOpen() && traceSink_ == nullptr) return;
    // The rows of one frame are gathered here and written in one go at the end.
    traceText_.clear();
    const size_t count = sim.VesselCount();
    const long frame = sim.Frame();
    for (size_t i = 0; i < count; ++i) {
        // Each place's record is refilled with what its vessel shows now.
        sim::VesselInfo& info = traceRows_.Record(i);
        bool changed = true;
        // A vessel that gives no information now gets no row in this frame.
        if (!sim.InfoAt(i, info, changed)) continue;
        if (traceSink_ != nullptr) {
            // The sink gets fresh flight data for each vessel, changed or not, as it has no stored
            // text to repeat.
            sim.FlightAt(i, traceFlight_);
            traceSink_->Row(t, frame, i, info, traceFlight_);
        }
        if (!trace_.IsOpen()) continue;
        if (traceRows_.Repeats(i, changed)) {
            traceRows_.Repeat(traceText_, t, frame, i);
        } else {
            // With a sink the flight data was already read for this vessel above.
            if (traceSink_ == nullptr) sim.FlightAt(i, traceFlight_);
            traceRows_.Append(traceText_, t, frame, info, traceFlight_, i);
        }
    }
    if (trace_.IsOpen()) trace_.Write(traceText_);
}

// The summary lines carry the time stamp of event lines; in quiet mode both are left out.
void Output::FinalState(const sim::Simulation& sim) {
    if (quiet_) return;
    for (const std::string& line : RunSummary(sim)) std::cout << Time(sim.SimTime()) << ' ' << line << '\n';
}

void Output::Summary(int expectations, int failed) {
    // A run without expectations prints no count. Quiet mode does not silence this line.
    if (expectations == 0) return;
    std::cout << "korvan-sim: " << expectations << " expectation" << (expectations == 1 ? "" : "s") << ", "
              << failed << " failed" << std::endl;
}

}  // namespace app

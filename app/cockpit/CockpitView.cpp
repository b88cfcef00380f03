// The cockpit's screen: what the host shows of the focus vessel (HUD line,
// debug line, saved state, crew lines, airlock point), its flight, and the
// vessels around it.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <limits>

#include "Bodies.h"
#include "Cockpit.h"
#include "Output.h"

namespace app {

namespace {

// Width of a gauge's bar, characters.
constexpr int kGaugeWidth = 20;
// Seats of a KORVAN3, for the free-seat count when no airlock point says it.
constexpr int kSeats = 5;
// The hyper shape is the vessel's second animation; its position is not
// among the vessel's saved lines.
constexpr size_t kHyperShapeAnimation = 1;
// Crew members listed.
constexpr size_t kCrewRows = 5;
// Nearby vessels listed, nearest first.
constexpr size_t kNearbyRows = 4;
// A position change below this is a hyper shape at rest.
constexpr double kAtRest = 1e-12;

// Class of the crew add-on's crew vessels.
const char* const kCrewVesselClass = "UMmu";
// Id of the attachment point that publishes a craft's airlock.
const char* const kAirlockPoint = "UMmu";

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

const char* MechanismState(int state) {
    switch (state) {
    case 0: return "at rest at 0";
    case 1: return "at rest at 1";
    case 2: return "moving to 0";
    case 3: return "moving to 1";
    default: return "moving to 1 (state above 3)";
    }
}

std::string Bar(double value) {
    const double clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
    const int filled = static_cast<int>(std::lround(clamped * kGaugeWidth));
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kGaugeWidth - filled), '-') + "]";
}

std::string Gauge(const char* label, double value, const std::string& text) {
    return Format("%-12s %s %5.2f  %s", label, Bar(value).c_str(), value, text.c_str());
}

// "STATE POSITION" of a saved mechanism line.
bool ReadMechanism(const std::string& value, int& state, double& position) {
    return std::sscanf(value.c_str(), "%d %lf", &state, &position) == 2;
}

double Length(const sim::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

const sim::AttachmentInfo* AirlockPoint(const sim::VesselInfo& info) {
    for (const sim::AttachmentInfo& a : info.attachments) {
        if (!a.toParent && a.id == kAirlockPoint) return &a;
    }
    return nullptr;
}

struct CrewRow {
    std::string function, name;
    int age = 0, pulse = 0, weight = 0;
};

// A crew line's member text: FUNCTION-NAME-AGE-PULSE-WEIGHT, blanks of the
// name written as "_".
bool ReadCrewLine(const std::string& text, CrewRow& row) {
    const size_t first = text.find('-');
    size_t cut[3];
    size_t end = text.size();
    for (int i = 2; i >= 0; --i) {
        const size_t dash = end == 0 ? std::string::npos : text.rfind('-', end - 1);
        if (dash == std::string::npos || dash <= first) return false;
        cut[i] = dash;
        end = dash;
    }
    row.function = text.substr(0, first);
    row.name = text.substr(first + 1, cut[0] - first - 1);
    for (char& c : row.name) {
        if (c == '_') c = ' ';
    }
    row.age = std::atoi(text.c_str() + cut[0] + 1);
    row.pulse = std::atoi(text.c_str() + cut[1] + 1);
    row.weight = std::atoi(text.c_str() + cut[2] + 1);
    return true;
}

void AddMechanisms(std::vector<std::string>& out, const std::vector<std::pair<std::string, std::string>>& lines,
                   const sim::VesselInfo& info, const CockpitState& state) {
    int hyperMode = -1;
    for (const auto& [keyword, value] : lines) {
        if (keyword == "HYPER") hyperMode = std::atoi(value.c_str());
    }
    for (const auto& [keyword, value] : lines) {
        int s = 0;
        double p = 0;
        if (!ReadMechanism(value, s, p)) continue;
        if (keyword == "GEAR") out.push_back(Gauge("Gear", p, MechanismState(s)));
        if (keyword == "SEAT") out.push_back(Gauge("Seats", p, MechanismState(s)));
        if (keyword == "ENGINE") {
            const char* side = p > 0.5 ? "swung by the main engine" : (p < 0.5 ? "swung by the retro engine" : "neutral");
            out.push_back(Gauge("Engine pod", p, side));
        }
        if (keyword == "FFDS") out.push_back(Gauge("FFDS", p, MechanismState(s)));
    }
    if (hyperMode >= 0 && info.animStates.size() > kHyperShapeAnimation) {
        const double shape = info.animStates[kHyperShapeAnimation];
        const auto last = state.lastHyperShape.find(info.name);
        const bool moving = last != state.lastHyperShape.end() && std::fabs(last->second - shape) > kAtRest;
        const std::string text = std::string(moving ? (shape > last->second ? "moving to 1" : "moving to 0")
                                                    : "at rest") +
                                 "   HYPER mode " + (hyperMode ? "on" : "off");
        out.push_back(Gauge("Hyper shape", shape, text));
    }
}

void AddCrew(std::vector<std::string>& out, const std::vector<std::pair<std::string, std::string>>& lines,
             const sim::VesselInfo& info, const CockpitState& state) {
    std::vector<CrewRow> crew;
    bool bubble = false, hasBubble = false;
    for (const auto& [keyword, value] : lines) {
        CrewRow row;
        if (keyword == "UMMUCREW" && ReadCrewLine(value, row)) crew.push_back(row);
        if (keyword == "BUBBLE") {
            hasBubble = true;
            bubble = std::atoi(value.c_str()) == 1;
        }
    }
    const sim::AttachmentInfo* airlock = AirlockPoint(info);
    if (!airlock && !hasBubble) return;
    const int free = airlock ? static_cast<int>(airlock->rot.z) : kSeats - static_cast<int>(crew.size());
    std::string door = airlock ? (airlock->rot.x != 0 ? "open" : "closed") : "unknown";
    out.push_back(Format("Crew: %zu aboard, %d seat%s free, airlock door %s%s", crew.size(), free,
                         free == 1 ? "" : "s", door.c_str(),
                         hasBubble ? (bubble ? ", bubble shown" : ", bubble hidden") : ""));
    const auto sel = state.selectedSlot.find(info.name);
    const int selected = sel == state.selectedSlot.end() ? 0 : sel->second;
    for (size_t i = 0; i < crew.size() && i < kCrewRows; ++i) {
        const CrewRow& c = crew[i];
        out.push_back(Format(" %c %zu  %-4s %-25s age %3d  pulse %3d  %3d kg", static_cast<int>(i) == selected ? '>' : ' ', i,
                             c.function.c_str(), c.name.c_str(), c.age, c.pulse, c.weight));
    }
    if (crew.empty()) out.push_back("   (no one aboard)");
}

void AddNearby(std::vector<std::string>& out, sim::Simulation& sim, const sim::VesselInfo& focus) {
    struct Near {
        double distance, speed;
        std::string line;
    };
    std::vector<Near> near;
    sim::VesselInfo other;
    for (const std::string& name : sim.VesselNames()) {
        if (name == focus.name || !sim.Info(name, other)) continue;
        // In the focus vessel's frame: right whichever bodies the two orbit.
        sim::Vec3 offset, velocity;
        if (!sim.Offset(name, focus.name, offset) || !sim.RelativeVelocity(name, focus.name, velocity)) continue;
        const double distance = Length(offset);
        const double speed = Length(velocity);
        const char* mark = other.className == kCrewVesselClass ? "  crew" : (AirlockPoint(other) ? "  airlock" : "");
        near.push_back({distance, speed,
                        Format("   %-24s %-10s %10.1f m %8.2f m/s%s", name.c_str(), other.className.c_str(), distance,
                               speed, mark)});
    }
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
    out.push_back(Format("Nearby: %zu vessel%s", near.size(), near.size() == 1 ? "" : "s"));
    for (size_t i = 0; i < near.size() && i < kNearbyRows; ++i) out.push_back(near[i].line);
}

double Dot(const sim::Vec3& a, const sim::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Height, speeds and, about a body, the orbit. In the flat world the ground
// is y = 0 and up is +y; about a body, up is away from its centre and the
// heights are above its mean radius.
void AddFlight(std::vector<std::string>& out, const sim::VesselInfo& info) {
    const int body = info.body.empty() ? -1 : sim::FindBody(info.body);
    if (body < 0) {
        out.push_back(Format("Altitude %9.2f m   speed %8.2f m/s   vertical speed %8.2f m/s   ground contact %s",
                             info.pos.y, Length(info.vel), info.vel.y, info.groundContact ? "yes" : "no"));
        out.push_back("Orbit: none (flat world with uniform gravity)");
        return;
    }
    const double r = Length(info.pos);
    const double radius = sim::BodyAt(body).radius;
    out.push_back(Format("Altitude %11.3f km   speed %9.2f m/s   vertical speed %8.2f m/s   ground contact %s",
                         (r - radius) / 1000, Length(info.vel), r > 0 ? Dot(info.pos, info.vel) / r : 0.0,
                         info.groundContact ? "yes" : "no"));
    if (info.groundContact || r <= 0) {
        out.push_back("Orbit of " + info.body + ": none (on the ground)");
        return;
    }
    const OrbitFigures o = ComputeOrbit(info.pos, info.vel, sim::BodyGM(body));
    const std::string peri = Format("periapsis %.3f km%s", (o.periapsis - radius) / 1000,
                                    o.periapsis < radius ? " (below the surface)" : "");
    if (!std::isfinite(o.apoapsis)) {
        out.push_back("Orbit of " + info.body + ": open (e " + Format("%.4f", o.eccentricity) + "), " + peri);
    } else {
        out.push_back(Format("Orbit of %s: apoapsis %.3f km, %s, period %.1f min, e %.4f", info.body.c_str(),
                             (o.apoapsis - radius) / 1000, peri.c_str(), o.period / 60, o.eccentricity));
    }
}

}  // namespace

OrbitFigures ComputeOrbit(const sim::Vec3& pos, const sim::Vec3& vel, double gm) {
    OrbitFigures o;
    const double r = Length(pos);
    const double v2 = Dot(vel, vel);
    const sim::Vec3 h{pos.y * vel.z - pos.z * vel.y, pos.z * vel.x - pos.x * vel.z, pos.x * vel.y - pos.y * vel.x};
    const double h2 = Dot(h, h);
    const double energy = v2 / 2 - gm / r;
    o.eccentricity = std::sqrt(std::max(0.0, 1 + 2 * energy * h2 / (gm * gm)));
    // From the angular momentum, which holds for every kind of orbit.
    o.periapsis = h2 / gm / (1 + o.eccentricity);
    if (energy < 0 && o.eccentricity < 1) {
        const double a = -gm / (2 * energy);
        o.apoapsis = a * (1 + o.eccentricity);
        o.period = 2 * M_PI * std::sqrt(a * a * a / gm);
    } else {
        o.apoapsis = o.period = std::numeric_limits<double>::infinity();
    }
    return o;
}

void NoteEvent(CockpitState& state, const sim::Event& hostEvent) {
    sim::Event e = hostEvent;
    const int code = std::atoi(e.text.c_str());
    if (e.kind == "key" && !KeyName(code).empty()) e.text = KeyName(code);
    state.events.push_back(FormatEvent(e));
    while (state.events.size() > kEventLines) state.events.pop_front();

    if (hostEvent.kind == "hud") {
        int slot = 0;
        const std::string& t = hostEvent.text;
        if (std::sscanf(t.c_str(), "Slot %d", &slot) == 1) state.selectedSlot[e.vessel] = slot;
        if (t.rfind("EVA OK", 0) == 0 || t.rfind("Transfer to docked ship Ok", 0) == 0) state.selectedSlot[e.vessel] = 0;
    }
    // Esc without modifiers is an ejection attempt, which always selects slot 0.
    if (hostEvent.kind == "key" && KeyName(code) == "Esc" && hostEvent.value == 1) state.selectedSlot[e.vessel] = 0;
}

void NoteFrame(CockpitState& state, const sim::Simulation& sim) {
    state.lastHyperShape = state.hyperShape;
    sim::VesselInfo info;
    for (const std::string& name : sim.VesselNames()) {
        if (sim.Info(name, info) && info.animStates.size() > kHyperShapeAnimation) {
            state.hyperShape[name] = info.animStates[kHyperShapeAnimation];
        }
    }
}

std::vector<std::string> CockpitScreen(sim::Simulation& sim, const CockpitState& state, const Pilot& pilot,
                                       int width) {
    std::vector<std::string> out;
    const std::string focus = sim.Focus();
    sim::VesselInfo info;
    const bool haveFocus = !focus.empty() && sim.Info(focus, info);
    out.push_back(Format("korvan-sim fly   focus %s (%s)   t=%.2f s  frame %ld  dt %g s  x%d  %s", focus.c_str(),
                         haveFocus ? info.className.c_str() : "-", sim.SimTime(), sim.Frame(), sim.Dt(),
                         state.acceleration, state.paused ? "PAUSED" : "running"));
    out.push_back("HUD   | " + sim.LastHudText());
    out.push_back("Debug | " + sim.DebugLine());
    out.push_back(std::string());
    if (haveFocus) {
        std::vector<std::pair<std::string, std::string>> lines;
        sim.SavedLines(focus, lines);
        AddMechanisms(out, lines, info, state);
        AddFlight(out, info);
        out.push_back(Format("Propellant %9.1f kg   empty mass %9.1f kg   total %9.1f kg", info.propellantMass,
                             info.emptyMass, info.propellantMass + info.emptyMass));
        out.push_back(Format("Thrust set: main %3.0f%%  retro %3.0f%%  hover %3.0f%%", 100 * pilot.Level(focus, "main"),
                             100 * pilot.Level(focus, "retro"), 100 * pilot.Level(focus, "hover")));
        out.push_back(std::string());
        AddCrew(out, lines, info, state);
        AddNearby(out, sim, info);
    }
    const std::string title = sim.InputBoxTitle();
    if (!title.empty()) out.push_back("Input box open: " + title);
    out.push_back(std::string());
    out.push_back("Events:");
    for (const std::string& e : state.events) out.push_back("   " + e);
    if (!state.status.empty()) out.push_back("> " + state.status);
    for (std::string& line : out) {
        if (width > 0 && line.size() > static_cast<size_t>(width)) line.resize(static_cast<size_t>(width));
    }
    return out;
}

}  // namespace app

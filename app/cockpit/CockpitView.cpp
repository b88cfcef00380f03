// The cockpit's screen: what the host shows of the focus vessel (HUD line,
// debug line, saved state, crew lines, airlock point), its flight, and the
// vessels around it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "classes/ClassProfile.h"
#include "cockpit/Cockpit.h"
#include "cockpit/Instruments.h"
#include "run/CrewLines.h"
#include "run/Output.h"
#include "run/Summary.h"
#include "TextFormat.h"

namespace app {

namespace {

// Width of a gauge's bar, characters.
constexpr int kGaugeWidth = 20;
// Crew members listed at most.
constexpr size_t kCrewRows = 5;
// Nearby vessels listed at most, nearest first.
constexpr size_t kNearbyRows = 4;
// Event lines shown at least, when there is room.
constexpr size_t kMinEventRows = 3;
// Angles stay in radians throughout the readings; this factor is applied only where a figure is
// printed.
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// Class of the crew add-on's crew vessels.
const char* const kCrewVesselClass = "UMmu";
// Id of the attachment point that publishes a craft's airlock.
const char* const kAirlockPoint = "UMmu";

// The clamp keeps both repeat counts within 0..kGaugeWidth; a negative count cast to size_t would
// ask for an enormous string. A value of 0.52 gives 10.4, rounded to 10 hashes and 10 dashes.
std::string Bar(double value) {
    const double clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
    const int filled = static_cast<int>(std::lround(clamped * kGaugeWidth));
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kGaugeWidth - filled), '-') + "]";
}

// Only the bar is clamped. The number beside it is the raw value, so 1.20 shows a full bar and
// still reads 1.20.
std::string Gauge(const char* label, double value, const std::string& text) {
    return FormatText("%-12s %s %5.2f  %s", label, Bar(value).c_str(), value, text.c_str());
}

double Length(const sim::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double Dot(const sim::Vec3& a, const sim::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Returns the first matching point that does not lead to a parent, or null. The pointer aims into
// info.attachments, so it holds only while that VesselInfo lives and is not filled again.
const sim::AttachmentInfo* AirlockPoint(const sim::VesselInfo& info) {
    for (const sim::AttachmentInfo& a : info.attachments) {
        if (!a.toParent && a.id == kAirlockPoint) return &a;
    }
    return nullptr;
}

// The gauges of the vessel's moving parts as its class's profile reads
// them: a bar each, or in the compact form a short text each.
void AddMechanisms(std::vector<std::string>& full, std::vector<std::string>& compact,
                   const std::vector<std::pair<std::string, std::string>>& lines, const sim::VesselInfo& info,
                   const CockpitState& state) {
    // A vessel with no recorded earlier position yields nullopt rather than 0, because 0 would
    // pass for a real position and could look like movement.
    const auto last = state.lastHyperShape.find(info.name);
    const std::optional<double> before =
        last == state.lastHyperShape.end() ? std::nullopt : std::optional<double>(last->second);
    // Both forms are filled in one pass, so CockpitScreen can change from bars to short texts
    // while fitting the rows without reading the profile again.
    for (const GaugeReading& g : ProfileOfClass(info.className).Gauges(lines, info.animStates, before)) {
        full.push_back(Gauge(g.label.c_str(), g.position, g.text));
        compact.push_back(FormatText("%s %.2f %s", g.label.c_str(), g.position, g.text.c_str()));
    }
}

// What a cut list leaves out, above and below the rows it shows.
std::string MoreLine(size_t above, size_t below) {
    // With 2 above and 3 below the text is "+2 more above, +3 more"; with none above it is just
    // "+3 more".
    std::string text = "   ";
    if (above > 0) text += FormatText("+%zu more above", above);
    if (below > 0) text += FormatText("%s+%zu more", above > 0 ? ", " : "", below);
    return text;
}

// Appends a summary line, then at most `rows` members with the selected one marked, then a line
// counting those left out. The summary prefers what the airlock point publishes and falls back on
// the class profile and the saved lines.
void AddCrew(std::vector<std::string>& out, const std::vector<std::pair<std::string, std::string>>& lines,
             const sim::VesselInfo& info, const CockpitState& state, size_t rows) {
    const std::vector<CrewRow> crew = CrewAboard(lines);
    bool bubble = false, hasBubble = false;
    for (const auto& [keyword, value] : lines) {
        if (keyword == "BUBBLE") {
            hasBubble = true;
            bubble = std::atoi(value.c_str()) == 1;
        }
    }
    const sim::AttachmentInfo* airlock = AirlockPoint(info);
    // Without an airlock point or a BUBBLE line the pane is left out altogether, even if crew
    // lines were found.
    if (!airlock && !hasBubble) return;
    const int seats = ProfileOfClass(info.className).Seats();
    // The airlock point's rotation vector carries data here, not a direction: a nonzero x means
    // the door is open, and z holds the number of free seats.
    const std::string door = airlock ? (airlock->rot.x != 0 ? "open" : "closed") : "unknown";
    const char* const bubbleText = hasBubble ? (bubble ? ", bubble shown" : ", bubble hidden") : "";
    if (airlock || seats > 0) {
        // The published count wins over the computed one. Without an airlock point, a class of 5
        // seats with 2 crew lines gives 3 free.
        const int free = airlock ? static_cast<int>(airlock->rot.z) : seats - static_cast<int>(crew.size());
        out.push_back(FormatText("Crew: %zu aboard, %d seat%s free, airlock door %s%s", crew.size(), free,
                                 free == 1 ? "" : "s", door.c_str(), bubbleText));
    } else {
        // Neither an airlock point nor the class tells the seats.
        out.push_back(FormatText("Crew: %zu aboard, airlock door %s%s", crew.size(), door.c_str(), bubbleText));
    }
    const auto sel = state.selectedSlot.find(info.name);
    // A vessel that has reported no slot, or a negative one, counts as slot 0; the test must come
    // before the cast, which would turn -1 into a huge index.
    const size_t selected = sel == state.selectedSlot.end() || sel->second < 0 ? 0 : static_cast<size_t>(sel->second);
    // With few rows, the ones around the selected member.
    const size_t shown = std::min(rows, crew.size());
    // Scrolls just far enough for the selected member to be the last row shown: with 8 aboard, 5
    // rows and slot 6 selected, first is 2 and rows 2 to 6 appear.
    size_t first = selected >= shown ? selected - shown + 1 : 0;
    // Pulls the window back when the selected slot lies past the end of the list: slot 9 of 8
    // members gives first 5, corrected to 3, and no row is marked. It also brings first back to 0
    // for an empty crew.
    if (first + shown > crew.size()) first = crew.size() - shown;
    for (size_t i = first; i < first + shown; ++i) {
        const CrewRow& c = crew[i];
        out.push_back(FormatText(" %c %zu  %-4s %-25s age %3d  pulse %3d  %3d kg", i == selected ? '>' : ' ', i,
                             c.function.c_str(), c.name.c_str(), c.age, c.pulse, c.weight));
    }
    if (shown < crew.size()) out.push_back(MoreLine(first, crew.size() - first - shown));
    if (crew.empty()) out.push_back("   (no one aboard)");
}

// A label and a text as words to fold.
std::vector<std::string> Words(const std::string& label, const std::string& text) {
    // The label goes in as one word, so a label with spaces in it is not broken at them. Runs of
    // spaces in the text collapse, and an empty text leaves the label alone.
    std::vector<std::string> words = {label};
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The degree sign, or its plain-ASCII form for a terminal that cannot show it.
const char* DegreeSign(const CockpitState& state) { return state.asciiOnly ? "deg" : "°"; }

std::string Degrees(double radians, const CockpitState& state) {
    return FormatText("%.1f%s", radians * kDegreesPerRadian, DegreeSign(state));
}

// Relies on `near` being sorted by distance, as NearbyVessels returns it. The list scrolls around
// the selected vessel in the same way as the crew list, and a closing line gives more detail about
// that vessel.
void AddNearby(std::vector<std::string>& out, const std::vector<NearbyVessel>& near, const CockpitState& state,
               size_t rows) {
    // Index 0 is the nearest vessel, so it stands in both when no name was chosen and when the
    // chosen vessel is no longer in the list.
    size_t selected = 0;
    for (size_t i = 0; i < near.size(); ++i) {
        if (near[i].name == state.selectedNearby) selected = i;
    }
    out.push_back(FormatText("Nearby: %zu vessel%s", near.size(), near.size() == 1 ? "" : "s"));
    const size_t shown = std::min(rows, near.size());
    size_t first = selected >= shown ? selected - shown + 1 : 0;
    // Keeps the window inside the list; for an empty list it turns first from 1 back to 0, so the
    // counts below stay valid.
    if (first + shown > near.size()) first = near.size() - shown;
    if (!near.empty()) {
        out.push_back(FormatText("   %-24s %-10s %12s %12s", "name", "class", "distance", "rel. speed"));
    }
    for (size_t i = first; i < first + shown; ++i) {
        const NearbyVessel& n = near[i];
        // A crew vessel is marked as crew even if it also publishes an airlock.
        const char* mark = n.crew ? "  crew" : (n.airlock ? "  airlock" : "");
        out.push_back(FormatText(" %c %-24s %-10s %10.1f m %8.2f m/s%s", i == selected ? '>' : ' ', n.name.c_str(),
                             n.className.c_str(), n.distance, n.speed, mark));
    }
    if (shown < near.size()) out.push_back(MoreLine(first, near.size() - first - shown));
    // The guard is needed because `selected` is 0 for an empty list too, and near[0] would not
    // exist.
    if (!near.empty()) {
        const NearbyVessel& n = near[selected];
        out.push_back(FormatText("   %s: distance %.1f m, closing at %.2f m/s, bearing %s", n.name.c_str(), n.distance,
                             n.closingSpeed, Degrees(n.bearing, state).c_str()));
    }
}

// "DOCKINFO port:rport,NAME ..." and "ATTACHED id:pid,PARENT" of the saved
// lines: the vessel's partners by name.
std::vector<std::string> Links(const std::vector<std::pair<std::string, std::string>>& lines) {
    // Each value is a space-separated list of items. The DOCKINFO item "0:1,Station" becomes
    // "docked at port 0 to Station"; for ATTACHED only the name after the comma is used.
    std::vector<std::string> words;
    for (const auto& [keyword, value] : lines) {
        if (keyword != "DOCKINFO" && keyword != "ATTACHED") continue;
        size_t at = 0;
        while (at < value.size()) {
            size_t end = value.find(' ', at);
            if (end == std::string::npos) end = value.size();
            const std::string item = value.substr(at, end - at);
            // Advanced before the checks below, so that a skipped item cannot hold the loop in
            // place.
            at = end + 1;
            const size_t colon = item.find(':'), comma = item.find(',');
            // An item lacking the colon or the comma, or with them in the wrong order, is dropped;
            // the substr calls after this count on both positions being found.
            if (colon == std::string::npos || comma == std::string::npos || comma < colon) continue;
            const std::string name = item.substr(comma + 1);
            words.push_back(keyword == "DOCKINFO" ? "docked at port " + item.substr(0, colon) + " to " + name
                                                  : "attached to " + name);
        }
    }
    return words;
}

// The touchdown line shows only while a touchdown can come soon: below this
// height, or within this time at the vertical speed the crash test reads
// (the vertical airspeed). Higher up, or climbing, a fast descent is no alarm.
constexpr double kTouchdownWatchHeight = 1000;  // m above the ground
constexpr double kTouchdownWatchTime = 60;      // s to the ground at today's vertical speed
// The speed over the turning ground is shown below this height only: far
// out it is the ground turning under the vessel, not the vessel moving.
constexpr double kGroundSpeedHeight = 100e3;  // m

// At 5000 m a descent of 100 m/s leaves 50 s and counts as soon, while 50 m/s leaves 100 s and
// does not. Below the watch height the answer is yes even in a climb. Testing descent > 0 first
// avoids dividing by zero and keeps a climb from giving a negative time that would pass the limit.
bool TouchdownSoon(const sim::VesselInfo& info, const sim::FlightData& f) {
    if (info.groundContact || info.landedInAssembly) return false;
    const double descent = -f.airspeed.y;
    return f.altitude < kTouchdownWatchHeight || (descent > 0 && f.altitude / descent < kTouchdownWatchTime);
}

// The flight figures, folded to the width; the touchdown warning is marked.
void AddFlight(std::vector<ScreenLine>& out, const sim::VesselInfo& info, const sim::FlightData& f,
               const std::vector<std::pair<std::string, std::string>>& lines, const CockpitState& state, int width) {
    auto fold = [&](const std::vector<std::string>& words, LineStyle style) {
        for (const std::string& l : Fold(words, width, "   ", "   ")) out.push_back({l, style});
    };
    const char* deg = DegreeSign(state);
    // A negative bodyIndex marks the flat world, which has no body to name; the same test picks
    // the wording of the speed and orbit lines.
    const std::string where = f.bodyIndex < 0 ? "Flat world" : std::string("Near ") + f.body;
    // Speeds relative to the body's centre, in space (not turning with it).
    const double horizontal = std::sqrt(std::max(0.0, f.speed * f.speed - f.verticalSpeed * f.verticalSpeed));
    // The horizontal figure is the other leg of the triangle formed by speed and vertical speed:
    // 50 m/s with 30 m/s vertical shows 40. The max with 0 above keeps a rounding error from
    // putting a negative number under the root.
    std::vector<std::string> words = {where + ": altitude " + FormatAltitude(f.altitude),
                                      FormatText("speed %.2f m/s%s", f.speed, f.bodyIndex < 0 ? "" : " in space"),
                                      FormatText("(vertical %.2f, horizontal %.2f)", f.verticalSpeed, horizontal)};
    if (f.onGlobe && f.altitude < kGroundSpeedHeight) {
        // This is f.horizontalSpeed, measured over the turning ground, and not the local
        // `horizontal`, which is measured in space; the two differ by the turning of the body.
        words.push_back(FormatText("over the ground %.2f m/s", f.horizontalSpeed));
    }
    words.push_back(std::string("ground contact ") +
                    (info.groundContact ? "yes" : info.landedInAssembly ? "through its assembly" : "no"));
    fold(words, LineStyle::Plain);
    std::vector<std::string> attitude = {"Attitude: pitch " + Degrees(f.pitch, state), "bank " + Degrees(f.bank, state),
                                         "heading " + Degrees(f.heading, state)};
    // The hemisphere letter carries the sign, so the number is printed as an absolute value: a
    // latitude of -0.5 rad shows as 28.6479 S.
    if (f.onGlobe) {
        attitude.push_back(
            FormatText("lat %.4f%s %c", std::fabs(f.latitude * kDegreesPerRadian), deg, f.latitude < 0 ? 'S' : 'N') +
            FormatText(" lon %.4f%s %c", std::fabs(f.longitude * kDegreesPerRadian), deg, f.longitude < 0 ? 'W' : 'E'));
    }
    fold(attitude, LineStyle::Plain);
    const double crashSpeed = ProfileOfClass(info.className).CrashVerticalSpeed();
    // Crash limits are negative because down is negative. A class whose limit is zero or above
    // gets no touchdown line.
    if (crashSpeed < 0 && TouchdownSoon(info, f)) {
        // Both numbers are negative in a descent, so the smaller one is the faster: against a
        // limit of -3, -4.5 raises the warning and -2 does not. Exactly at the limit there is no
        // warning.
        const bool danger = f.airspeed.y < crashSpeed;
        fold({FormatText("Touchdown: vertical speed %.2f m/s", f.airspeed.y),
              FormatText("crash limit %.1f m/s", crashSpeed),
              danger ? "TOO FAST - A TOUCHDOWN NOW KILLS THE CREW" : "safe"},
             danger ? LineStyle::Warning : LineStyle::Plain);
    }
    // The order of the cases matters: the flat world has no body for the other lines to name, and
    // the orbit figures are used only once hasOrbit is known to be true.
    if (f.bodyIndex < 0) {
        out.push_back({"Orbit: none (flat world with uniform gravity)", LineStyle::Plain});
    } else if (!f.hasOrbit) {
        out.push_back({std::string("Orbit of ") + f.body + ": none (on the ground)", LineStyle::Plain});
    } else {
        const std::string peri = "periapsis " + FormatAltitude(f.periapsisAltitude) +
                                 (f.periapsisAltitude < 0 ? " (below the surface)" : "");
        // An open orbit has no finite apoapsis, so the apoapsis and the period are left out of its
        // line.
        if (!std::isfinite(f.apoapsisAltitude)) {
            fold({std::string("Orbit of ") + f.body + ": open", FormatText("e %.4f", f.eccentricity), peri},
                 LineStyle::Plain);
        } else {
            fold({std::string("Orbit of ") + f.body + ": apoapsis " + FormatAltitude(f.apoapsisAltitude), peri,
                  FormatText("period %.1f min", f.period / 60), FormatText("e %.4f", f.eccentricity),
                  "i " + Degrees(f.inclination, state)},
                 LineStyle::Plain);
        }
    }
    const std::vector<std::string> links = Links(lines);
    if (!links.empty()) {
        std::vector<std::string> words = links;
        // The label is joined to the first link instead of being a word of its own, so folding
        // adds no wide separator after it.
        words.front() = "Links: " + words.front();
        fold(words, LineStyle::Plain);
    }
}

}  // namespace

// Gives an empty list when the focus vessel is unknown. Distances and speeds come from the offset
// and relative velocity, the bearing from the separate horizon offset.
std::vector<NearbyVessel> NearbyVessels(sim::Simulation& sim, const std::string& focus) {
    std::vector<NearbyVessel> near;
    sim::VesselInfo self, other;
    if (!sim.Info(focus, self)) return near;
    for (const std::string& name : sim.VesselNames()) {
        if (name == focus || !sim.Info(name, other)) continue;
        // In the focus vessel's frame: right whichever bodies the two orbit.
        sim::Vec3 offset, velocity, h;
        // All three readings must succeed; otherwise the vessel is left out rather than listed
        // with zeros, which would sort it to the top as the nearest.
        if (!sim.Offset(name, focus, offset) || !sim.RelativeVelocity(name, focus, velocity) ||
            !sim.HorizonOffset(name, focus, h)) {
            continue;
        }
        NearbyVessel n;
        n.name = name;
        n.className = other.className;
        n.distance = Length(offset);
        n.speed = Length(velocity);
        // The dot product over the distance is the rate at which the distance grows, hence the
        // minus. An offset of 100 m along x with a velocity of -2 m/s along x gives -200 / 100, so
        // closing at 2 m/s. At zero distance there is no direction, and 0 is reported.
        n.closingSpeed = n.distance > 0 ? -Dot(offset, velocity) / n.distance : 0;
        // The bearing in the focus vessel's horizon: east, up and north where it is.
        n.bearing = std::atan2(h.x, h.z);
        // atan2 answers in -π..π; a vessel due west comes out as -π/2 and becomes 3π/2, shown as
        // 270 degrees.
        if (n.bearing < 0) n.bearing += 2 * M_PI;
        n.crew = other.className == kCrewVesselClass;
        // Only the presence of the point is kept, since `other` is filled again for the next
        // vessel and a pointer into it would not last.
        n.airlock = AirlockPoint(other) != nullptr;
        near.push_back(n);
    }
    // AddNearby takes the first entry as the default selection, so this order is more than a
    // matter of display.
    std::sort(near.begin(), near.end(), [](const NearbyVessel& a, const NearbyVessel& b) { return a.distance < b.distance; });
    return near;
}

// Works on a copy, so the log can show a readable key name while the HUD checks still read the
// text as the simulation sent it.
void NoteEvent(CockpitState& state, const sim::Event& hostEvent) {
    sim::Event e = hostEvent;
    int code = -1;
    std::vector<int> modifiers;
    // The tests run left to right, so `code` is looked up only after it has been parsed. A key
    // event that does not parse, or whose code has no name, is logged with its own text.
    const bool key = e.kind == "key" && ParseKeyEvent(e.text, code, modifiers) && !KeyName(code).empty();
    // The Esc check at the end compares this rewritten text, so the renaming has to come before
    // it.
    if (key) e.text = PilotKeyName(code, modifiers);
    state.events.push_back(FormatEvent(e));
    while (state.events.size() > kEventHistory) state.events.pop_front();
    // A scrolled log stays on the lines it shows.
    if (state.eventScroll > 0) state.eventScroll = std::min(state.eventScroll + 1, state.events.size());

    // The HUD message is the source of the slot selection, which is stored per vessel because each
    // one keeps its own.
    if (hostEvent.kind == "hud") {
        int slot = 0;
        const std::string& t = hostEvent.text;
        // sscanf returns 1 only if a number follows "Slot", so other messages leave the selection
        // alone; "Slot 3" stores 3.
        if (std::sscanf(t.c_str(), "Slot %d", &slot) == 1) state.selectedSlot[e.vessel] = slot;
        // rfind with position 0 tests for a prefix. After a successful EVA or transfer the
        // selection goes back to slot 0.
        if (t.rfind("EVA OK", 0) == 0 || t.rfind("Transfer to docked ship Ok", 0) == 0) state.selectedSlot[e.vessel] = 0;
    }
    // Esc without modifiers is an ejection attempt, which always selects slot 0.
    if (e.kind == "key" && e.text == "Esc" && hostEvent.value == 1) state.selectedSlot[e.vessel] = 0;
}

// Call it once per drawn frame. A second call with the simulation unchanged would make the earlier
// and current positions equal, and a moving shape would seem to stand still.
void NoteFrame(CockpitState& state, const sim::Simulation& sim) {
    state.lastHyperShape = state.hyperShape;
    sim::VesselInfo info;
    for (const std::string& name : sim.VesselNames()) {
        if (!sim.Info(name, info)) continue;
        const std::optional<size_t> followed = ProfileOfClass(info.className).FollowedAnimation();
        // The size check guards the index against a vessel with fewer animations than its profile
        // expects. Vessels skipped here get no new position.
        if (followed && info.animStates.size() > *followed) state.hyperShape[name] = info.animStates[*followed];
    }
}

// The top and bottom are built first because their heights are fixed; the panes between are then
// shortened until they fit, the event log fills what remains, and the bottom goes on last.
std::vector<ScreenLine> CockpitScreen(sim::Simulation& sim, const CockpitState& state, const Pilot& pilot,
                                      int width, int height) {
    auto folded = [&](std::vector<ScreenLine>& out, const std::vector<std::string>& words, LineStyle style,
                      const std::string& separator) {
        for (const std::string& l : Fold(words, width, "   ", separator)) out.push_back({l, style});
    };
    // Top: title, HUD and debug lines.
    std::vector<ScreenLine> top;
    const std::string focus = sim.Focus();
    sim::VesselInfo info;
    sim::FlightData flight;
    // Both readings are needed. If either fails, the vessel panes are skipped, but the title, HUD,
    // events and key line are still drawn.
    const bool haveFocus = !focus.empty() && sim.Info(focus, info) && sim.Flight(focus, flight);
    std::string rate = FormatText("x%d", state.acceleration);
    // A shortfall under a tenth is not mentioned: at x100 a measured 95 shows nothing, while 85
    // adds "(reached x85)". A rate of 0 means no measurement yet.
    if (!state.paused && state.rateReached > 0 && state.rateReached < 0.9 * state.acceleration) {
        rate += FormatText(" (reached x%.0f)", state.rateReached);
    }
    folded(top,
           {"korvan-sim fly", "focus " + focus + " (" + (haveFocus ? info.className : std::string("-")) + ")",
            FormatText("t=%.2f s  frame %ld  dt %g s", sim.SimTime(), sim.Frame(), sim.Dt()),
            rate + (state.paused ? "  PAUSED" : "  running")},
           LineStyle::Plain, "   ");
    // The indent of 8 matches "HUD   |" and its space, so folded lines start under the text; the
    // debug label has the same width.
    for (const std::string& l : Fold(Words("HUD   |", sim.LastHudText()), width, "        ", " ")) {
        top.push_back({l, LineStyle::Bold});
    }
    for (const std::string& l : Fold(Words("Debug |", sim.DebugLine()), width, "        ", " ")) {
        top.push_back({l, LineStyle::Plain});
    }

    // Bottom: input box, status, prompt and the key line.
    std::vector<ScreenLine> bottom;
    const std::string title = sim.InputBoxTitle();
    if (!title.empty()) folded(bottom, Words("Input box open:", title), LineStyle::Plain, " ");
    if (!state.status.empty()) folded(bottom, Words(">", state.status), LineStyle::Plain, " ");
    // The prompt is cut at the width instead of folded, so it takes one row however long the typed
    // line gets.
    if (state.promptOpen) bottom.push_back({(":" + state.prompt + "_").substr(0, static_cast<size_t>(std::max(width, 1))), LineStyle::Plain});
    for (const std::string& l : KeyLine(width)) bottom.push_back({l, LineStyle::Plain});

    // The panes between, in their full and their short forms.
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> mechanisms, mechanismsShort;
    std::vector<ScreenLine> flightLines;
    std::vector<std::vector<std::string>> craft;  // lines of words
    std::vector<NearbyVessel> near;
    if (haveFocus) {
        // Must come before the panes are built: the gauges, the links and the crew list all read
        // these lines.
        sim.SavedLines(focus, lines);
        AddMechanisms(mechanisms, mechanismsShort, lines, info, state);
        AddFlight(flightLines, info, flight, lines, state, width);
        // A vessel without a module has no mass, propellant or thrusters the host knows of.
        if (!info.plain) {
            craft.push_back({FormatText("Propellant %9.1f kg", info.propellantMass),
                             FormatText("empty mass %9.1f kg", info.emptyMass),
                             FormatText("total %9.1f kg", info.propellantMass + info.emptyMass)});
        }
        if (!info.thrusterLevel.empty()) {
            // Shows the levels the pilot has set, as fractions turned into percent: 0.3 reads 30%.
            craft.push_back({FormatText("Thrust set: main %3.0f%%  retro %3.0f%%  hover %3.0f%%", 100 * pilot.Level(focus, "main"),
                                    100 * pilot.Level(focus, "retro"), 100 * pilot.Level(focus, "hover")),
                             std::string("RCS: keypad ") + (state.translation ? "translation" : "rotation") +
                                 (state.rcsLetters ? ", letters" : "")});
        }
        for (const std::vector<std::string>& words : InstrumentLines(sim, info, flight, state.hover, state.target, state.forecast, DegreeSign(state))) {
            craft.push_back(words);
        }
        if (state.attitudeHold != AttitudeHold::None || state.hover.hold != HoverHold::None) {
            std::vector<std::string> words = {"AUTOPILOT"};
            if (state.attitudeHold != AttitudeHold::None) {
                const double off = AttitudeError(state.attitudeHold, info, flight);
                std::string hold = std::string("hold ") + AttitudeHoldName(state.attitudeHold);
                // Only the hold's name is put in capitals, before the angle is appended, so a
                // plain "deg" stays in lower case. The cast is needed because toupper is undefined
                // for negative char values.
                for (char& c : hold) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // A negative error stands for no angle to report, and the name is then shown
                // alone.
                words.push_back(off < 0 ? hold : hold + " (off by " + Degrees(off, state) + ")");
            }
            // hover.target is an altitude in one mode and a vertical speed in the other, so the
            // mode decides how it is printed.
            if (state.hover.hold == HoverHold::Altitude) {
                words.push_back("HOVER HOLD altitude " + FormatAltitude(state.hover.target));
            } else if (state.hover.hold == HoverHold::VerticalSpeed) {
                words.push_back(FormatText("HOVER HOLD vertical speed %.1f m/s", state.hover.target));
            }
            craft.push_back(words);
        }
        near = NearbyVessels(sim, focus);
    }
    const size_t fixedRows = top.size() + bottom.size() + 1;  // + the "Events:" line
    const size_t rows = static_cast<size_t>(std::max(height, 1));
    // Shrinks the panes until they leave the event log a few rows.
    size_t crewRows = kCrewRows, nearbyRows = kNearbyRows;
    bool shortMechanisms = false, blankLines = true;
    std::vector<ScreenLine> middle;
    // Each round gives up one thing: blank lines, then gauge bars, then nearby rows, then crew
    // rows. That makes five layouts at most, so the loop ends by a break before its bound of 8,
    // and `middle` keeps the last layout tried.
    for (int attempt = 0; attempt < 8; ++attempt) {
        middle.clear();
        auto add = [&](const std::vector<std::string>& ls) {
            // Each line is folded by itself as a single word, so its column spacing is kept and
            // two lines never share a row.
            for (const std::string& l : ls) folded(middle, {l}, LineStyle::Plain, " ");
        };
        if (blankLines) middle.push_back({std::string(), LineStyle::Plain});
        if (shortMechanisms) {
            folded(middle, mechanismsShort, LineStyle::Plain, " | ");
        } else {
            add(mechanisms);
        }
        middle.insert(middle.end(), flightLines.begin(), flightLines.end());
        for (const std::vector<std::string>& words : craft) folded(middle, words, LineStyle::Plain, "   ");
        if (blankLines) middle.push_back({std::string(), LineStyle::Plain});
        if (haveFocus) {
            std::vector<std::string> crew;
            AddCrew(crew, lines, info, state, crewRows);
            add(crew);
            std::vector<std::string> nearby;
            AddNearby(nearby, near, state, nearbyRows);
            add(nearby);
        }
        // With 24 rows, 4 on top and 3 at the bottom, fixedRows is 8, so the panes may take 13
        // rows and still leave 3 for events.
        if (fixedRows + middle.size() + kMinEventRows <= rows) break;
        if (blankLines) {
            blankLines = false;
        } else if (!shortMechanisms) {
            shortMechanisms = true;
        } else if (nearbyRows > 1) {
            nearbyRows = 1;
        } else if (crewRows > 1) {
            crewRows = 1;
        } else {
            break;
        }
    }
    std::vector<ScreenLine> out = top;
    out.insert(out.end(), middle.begin(), middle.end());
    // The event log takes the rows left, newest last, scrolled back on request.
    const size_t used = out.size() + bottom.size() + 1;
    // With no row to spare, even the heading of the log is left out; when used equals rows, the
    // heading appears alone.
    if (used <= rows) {
        const size_t eventRows = rows - used;
        // The scroll is limited to the lines held, so the subtraction below cannot wrap around.
        const size_t scroll = std::min(state.eventScroll, state.events.size());
        const size_t end = state.events.size() - scroll;
        // With 100 events, a scroll of 10 and 5 rows, end is 90 and begin is 85: events 85 to 89
        // are shown, and the heading counts 85 older and 10 newer.
        const size_t begin = end > eventRows ? end - eventRows : 0;
        out.push_back({scroll > 0 ? FormatText("Events (%zu older lines hidden, %zu newer: ] shows them):", begin, scroll)
                                  : std::string("Events:"),
                       LineStyle::Plain});
        for (size_t i = begin; i < end; ++i) {
            std::string e = "   " + state.events[i];
            // Events are cut rather than folded so that each takes exactly one row, which the
            // count of eventRows depends on.
            if (width > 0 && e.size() > static_cast<size_t>(width)) e.resize(static_cast<size_t>(width));
            out.push_back({e, LineStyle::Plain});
        }
        // The key line stays at the bottom.
        for (size_t i = end - begin; i < eventRows; ++i) out.push_back({std::string(), LineStyle::Plain});
    }
    out.insert(out.end(), bottom.begin(), bottom.end());
    // On a terminal too small even for the short forms, the top is kept and
    // the key line last.
    if (out.size() > rows) {
        // With 10 rows and a bottom of 3, the first 7 lines are kept and the bottom follows, so
        // the middle is what gets lost.
        std::vector<ScreenLine> cut(out.begin(), out.begin() + static_cast<long>(rows - std::min(rows, bottom.size())));
        // If the bottom alone is too tall, its first lines go: with 2 rows and a bottom of 3, only
        // its last two lines remain and nothing of the top.
        for (size_t i = bottom.size() > rows ? bottom.size() - rows : 0; i < bottom.size(); ++i) cut.push_back(bottom[i]);
        out = cut;
    }
    return out;
}

}  // namespace app

// The run summary: one line per vessel from its flight data.
#include "run/Summary.h"

#include <cmath>

#include "TextFormat.h"

namespace app {

namespace {

// Heights from this on are given in kilometres, m.
constexpr double kKilometreHeights = 10000;
constexpr double kDegreesPerRadian = 180.0 / M_PI;
constexpr double kSecondsPerMinute = 60;

// The hemisphere letter carries the sign, so only the magnitude is printed: a latitude of -0.5 rad
// becomes 28.6479° S. Exactly zero reads as N or E.
std::string Place(const sim::FlightData& f) {
    const double lat = f.latitude * kDegreesPerRadian, lon = f.longitude * kDegreesPerRadian;
    return FormatText("%.4f° %c, %.4f° %c", std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon), lon < 0 ? 'W' : 'E');
}

std::string Orbit(const sim::FlightData& f) {
    std::string text = "periapsis " + FormatAltitude(f.periapsisAltitude);
    if (f.periapsisAltitude < 0) text += " (below the surface)";
    // An open orbit has no finite apoapsis and so no period; both are left out, and the
    // eccentricity goes in front of the periapsis text. Infinity and NaN take this path alike.
    if (!std::isfinite(f.apoapsisAltitude)) {
        return FormatText("open orbit, e %.4f, ", f.eccentricity) + text;
    }
    return "apoapsis " + FormatAltitude(f.apoapsisAltitude) + ", " + text +
           FormatText(", period %.1f min, e %.4f, i %.2f°", f.period / kSecondsPerMinute, f.eccentricity,
                  f.inclination * kDegreesPerRadian);
}

// Where the vessel is and how it moves.
std::string Whereabouts(const sim::VesselInfo& v, const sim::FlightData& f) {
    // Without a reference body there is no latitude or orbit to report, so this case is settled
    // first and gives the raw position.
    if (f.bodyIndex < 0) {
        return FormatText("%s at (%.2f, %.2f, %.2f) m, speed %.2f m/s, vertical speed %.2f m/s",
                      v.groundContact ? "on the ground" : "flying", v.pos.x, v.pos.y, v.pos.z, f.speed,
                      f.verticalSpeed);
    }
    // landedInAssembly counts a vessel as landed even when it has no ground contact of its own.
    if (v.groundContact || v.landedInAssembly) {
        return std::string("landed on ") + f.body + " at " + Place(f) + ", altitude " + FormatAltitude(f.altitude);
    }
    return std::string("flying about ") + f.body + " at altitude " + FormatAltitude(f.altitude) +
           FormatText(", speed %.2f m/s, vertical speed %.2f m/s; ", f.speed, f.verticalSpeed) + Orbit(f) + "; over " +
           Place(f);
}

}  // namespace

std::string FormatAltitude(double metres) {
    // Judged by magnitude, so depths change unit too: -12000 gives -12.000 km. The test comes
    // before the rounding, so 9999.996 still prints as 10000.00 m.
    if (std::fabs(metres) < kKilometreHeights) return FormatText("%.2f m", metres);
    return FormatText("%.3f km", metres / 1000);
}

std::string VesselSummary(const sim::Simulation& sim, const std::string& name) {
    sim::VesselInfo v;
    sim::FlightData f;
    // Both lookups must succeed before v and f are read; the empty string makes RunSummary pass
    // over the vessel.
    if (!sim.Info(name, v) || !sim.Flight(name, f)) return std::string();
    std::string line = name + " (" + v.className + "): " + Whereabouts(v, f);
    // A vessel without a module has no mass or propellant the host knows of.
    if (!v.plain) line += FormatText("; empty mass %.0f kg, propellant %.0f kg", v.emptyMass, v.propellantMass);
    return line;
}

std::vector<std::string> RunSummary(const sim::Simulation& sim) {
    std::vector<std::string> lines;
    for (const std::string& name : sim.VesselNames()) {
        const std::string line = VesselSummary(sim, name);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace app

#include "world/forces/Atmosphere.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace sim {

enum class AirModel { Standard1976, Exponential };

struct Atmosphere {
    const char* body;
    AirModel model;
    // Exponential atmospheres only:
    double surfaceDensity;  // kg/m³
    double scaleHeight;     // m
    double molarMass;       // kg/kmol
    double gamma;           // ratio of specific heats
};

namespace {

const double kGasConstant = 8314.32;  // J/(kmol·K), as the 1976 standard takes it

// U.S. Standard Atmosphere, 1976.
const double kStandardGravity = 9.80665;     // m/s²
const double kEarthEffectiveRadius = 6356766;  // m, turns geometric into geopotential height
const double kAirMolarMass = 28.9644;        // kg/kmol, sea-level mean
const double kAirGamma = 1.4;
const double kStandardTop = 86000;      // m geometric, where the layers end
const double kStandardTableTop = 1e6;  // m geometric, where the tabulated densities end

struct Layer {
    double base;         // geopotential height, m
    double lapseRate;    // K per geopotential metre
    double temperature;  // K at the base
    double pressure;     // Pa at the base
};

const Layer kLayers[] = {
    {0, -0.0065, 288.15, 101325.0},   {11000, 0.0, 216.65, 22632.06}, {20000, 0.0010, 216.65, 5474.889},
    {32000, 0.0028, 228.65, 868.0187}, {47000, 0.0, 270.65, 110.9063}, {51000, -0.0028, 270.65, 66.93887},
    {71000, -0.0020, 214.65, 3.956420},
};

// The standard's densities above 86 km (geometric height, km; kg/m³).
struct DensityPoint {
    double height;
    double density;
};
const DensityPoint kUpperDensities[] = {
    {86, 6.958e-6},   {90, 3.416e-6},   {100, 5.604e-7},  {110, 9.708e-8},  {120, 2.222e-8},
    {130, 8.152e-9},  {140, 3.831e-9},  {150, 2.076e-9},  {160, 1.233e-9},  {170, 7.815e-10},
    {180, 5.194e-10}, {190, 3.581e-10}, {200, 2.541e-10}, {250, 6.073e-11}, {300, 1.916e-11},
    {350, 7.014e-12}, {400, 2.803e-12}, {450, 1.184e-12}, {500, 5.215e-13}, {600, 1.137e-13},
    {700, 3.070e-14}, {800, 1.136e-14}, {900, 5.759e-15}, {1000, 3.561e-15},
};
const int kUpperCount = static_cast<int>(sizeof kUpperDensities / sizeof kUpperDensities[0]);
const double kMetresPerKm = 1000.0;

const Atmosphere kAtmospheres[] = {
    {"Earth", AirModel::Standard1976, 0, 0, 0, 0},
    // name   model                     ρ0 (kg/m³)  H (m)   molar mass  γ
    {"Mars", AirModel::Exponential, 0.020, 11100, 43.34, 1.29},
    {"Venus", AirModel::Exponential, 65.0, 15900, 43.45, 1.29},
    {"Titan", AirModel::Exponential, 5.4, 40000, 27.8, 1.40},
};

AirState StandardLayers(double height) {
    const double h = kEarthEffectiveRadius * height / (kEarthEffectiveRadius + height);  // geopotential
    int i = static_cast<int>(sizeof kLayers / sizeof kLayers[0]) - 1;
    while (i > 0 && h < kLayers[i].base) --i;
    const Layer& l = kLayers[i];
    const double gmr = kStandardGravity * kAirMolarMass / kGasConstant;  // K/m
    AirState air;
    air.temperature = l.temperature + l.lapseRate * (h - l.base);
    air.pressure = l.lapseRate == 0.0 ? l.pressure * std::exp(-gmr * (h - l.base) / l.temperature)
                                      : l.pressure * std::pow(l.temperature / air.temperature, gmr / l.lapseRate);
    air.density = air.pressure * kAirMolarMass / (kGasConstant * air.temperature);
    air.speedOfSound = std::sqrt(kAirGamma * kGasConstant * air.temperature / kAirMolarMass);
    return air;
}

// ln(ρ[i+1] / ρ[i]) of each interval of the table, worked out once.
struct UpperSlopes {
    double logRatio[kUpperCount - 1];
    UpperSlopes() {
        for (int i = 0; i + 1 < kUpperCount; ++i)
            logRatio[i] = std::log(kUpperDensities[i + 1].density / kUpperDensities[i].density);
    }
};

// The density of the table's part at a height above 86 km, m.
inline double UpperDensity(double height) {
    static const UpperSlopes kSlopes;
    const double km = height / kMetresPerKm;
    // The interval of the last call first: vessels in orbit ask at heights
    // close to each other's and their own of a moment before.
    // (An atomic, not a thread's own: its plain loads and stores cost
    // nothing, where a thread's own variable in a shared library is a
    // call; a hint another thread changed is only a worse first guess.)
    static std::atomic<int> lastInterval{0};
    const int last = lastInterval.load(std::memory_order_relaxed);
    int lo = 0, hi = kUpperCount - 1;  // the interval holding km: heights[lo] <= km < heights[hi]
    if (km >= kUpperDensities[last].height && km < kUpperDensities[last + 1].height) {
        lo = last;
        hi = last + 1;
    }
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (km >= kUpperDensities[mid].height)
            lo = mid;
        else
            hi = mid;
    }
    lastInterval.store(lo, std::memory_order_relaxed);
    const DensityPoint& a = kUpperDensities[lo];
    const double t = (km - a.height) / (kUpperDensities[lo + 1].height - a.height);
    return a.density * std::exp(t * kSlopes.logRatio[lo]);
}

AirState StandardUpper(double height) {
    static const AirState kTop = StandardLayers(kStandardTop);
    AirState air = kTop;
    const double density = UpperDensity(height);
    air.pressure *= density / air.density;
    air.density = density;
    return air;
}

AirState Exponential(const Atmosphere& a, double surfaceGravity, double height) {
    AirState air;
    air.density = a.surfaceDensity * std::exp(-height / a.scaleHeight);
    air.pressure = air.density * surfaceGravity * a.scaleHeight;
    air.temperature = surfaceGravity * a.scaleHeight * a.molarMass / kGasConstant;
    air.speedOfSound = std::sqrt(a.gamma * surfaceGravity * a.scaleHeight);
    return air;
}

}  // namespace

const Atmosphere* BodyAtmosphere(const char* name) {
    for (const Atmosphere& a : kAtmospheres)
        if (std::strcmp(a.body, name) == 0) return &a;
    return nullptr;
}

double AtmosphereTop(const Atmosphere& air) {
    if (air.model == AirModel::Standard1976) return kStandardTableTop;
    return air.scaleHeight * std::log(air.surfaceDensity / kAirEnds);
}

AirState AirAt(const Atmosphere& air, double surfaceGravity, double height) {
    if (std::isnan(height)) return AirState();
    const double h = height > 0 ? height : 0.0;
    if (air.model == AirModel::Exponential) {
        const AirState state = Exponential(air, surfaceGravity, h);
        return state.density >= kAirEnds ? state : AirState();
    }
    if (h > kStandardTableTop) return AirState();
    return h <= kStandardTop ? StandardLayers(h) : StandardUpper(h);
}

double AirDensityAt(const Atmosphere& air, double surfaceGravity, double height) {
    if (std::isnan(height)) return 0.0;
    const double h = height > 0 ? height : 0.0;
    if (air.model == AirModel::Exponential) {
        const double density = Exponential(air, surfaceGravity, h).density;
        return density >= kAirEnds ? density : 0.0;
    }
    if (h > kStandardTableTop) return 0.0;
    return h <= kStandardTop ? StandardLayers(h).density : UpperDensity(h);
}

bool AirThere(const Atmosphere& air, double height) {
    if (std::isnan(height)) return false;
    const double h = height > 0 ? height : 0.0;
    // The tabulated densities are all positive; an exponential air ends
    // where its density falls below kAirEnds, as AirAt tells.
    if (air.model == AirModel::Exponential) return air.surfaceDensity * std::exp(-h / air.scaleHeight) >= kAirEnds;
    return h <= kStandardTableTop;
}

}  // namespace sim

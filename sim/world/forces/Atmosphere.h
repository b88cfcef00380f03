// The air of the bodies that have one: density, static pressure, temperature
// and speed of sound at a height above the body's mean radius. The air turns
// with its body (Drag.h gives its velocity).
//
// - Earth: the U.S. Standard Atmosphere, 1976, from the ground to 86 km (its
//   seven layers of constant lapse rate in geopotential height), continued to
//   1,000 km by that standard's tabulated densities, taken exponentially
//   between the tabulated heights. Above 86 km temperature and speed of sound
//   stay at their 86 km values and the pressure follows the density at that
//   temperature (under 0.4 Pa there: no thrust or gauge notices). The
//   temperature is the standard's molecular-scale one, within 0.04 % of the
//   kinetic temperature everywhere below 86 km.
// - Mars, Venus, Titan: exponential atmospheres ρ0 e^(-h/H), isothermal (the
//   pressure is ρ g0 H with g0 the surface gravity), each ending where the
//   density falls below kAirEnds.
// - Every other body: no air.
#pragma once

namespace sim {

struct AirState {
    double density = 0;       // kg/m³
    double pressure = 0;      // Pa
    double temperature = 0;   // K
    double speedOfSound = 0;  // m/s
};

struct Atmosphere;

// Where an exponential atmosphere ends.
const double kAirEnds = 1e-12;  // kg/m³

// The body's atmosphere (names exactly as in the host's body table), null
// for a body without air.
const Atmosphere* BodyAtmosphere(const char* name);
// Height above the mean radius above which there is no air, m.
double AtmosphereTop(const Atmosphere& air);
// The air at a height above the mean radius (m); below 0 the ground's, above
// the top none (all zero). surfaceGravity (m/s²) is GM/R² of the body.
AirState AirAt(const Atmosphere& air, double surfaceGravity, double height);
// AirAt's density alone, without the rest of the air's state.
double AirDensityAt(const Atmosphere& air, double surfaceGravity, double height);
// Whether AirAt gives any density at that height, without working it out.
bool AirThere(const Atmosphere& air, double height);

}  // namespace sim

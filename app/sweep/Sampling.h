// The numbers of generated sweeps, the same on every machine: a generator
// of whole numbers defined bit for bit (SplitMix64), values drawn from it
// with IEEE arithmetic alone (+ - * / and sqrt, which every conforming
// system rounds the same; the logarithm is computed here, not taken from the
// system's maths library, whose last bits differ between systems), and
// decimal texts made by std::to_chars, which is exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// SplitMix64: a 64-bit state advanced by a fixed odd constant, each output
// the state mixed by a fixed function.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // Uniform in [0, 1): the top 53 bits of an output as a fraction.
    double Uniform();
    // Uniform whole number in [0, n), without bias (rejection).
    uint64_t Below(uint64_t n);

private:
    uint64_t state_;
};

// SplitMix64's mixing function alone.
uint64_t Mix64(uint64_t x);

// The seed of case `index` (from 0) of a sweep with `baseSeed`:
// Mix64(baseSeed + (index + 1) * 0x9E3779B97F4A7C15), the (index+1)-th output
// of SplitMix64 started at baseSeed. It depends on nothing but the two
// numbers, so a case keeps its seed whatever runs before or beside it.
uint64_t CaseSeed(uint64_t baseSeed, uint64_t index);

// The natural logarithm of x > 0 by arithmetic alone (range reduction by
// powers of two, then the series of atanh), within a few units in the last
// place of the system's own, and the same on every machine.
double PortableLog(double x);

// The standard normal quantile (inverse distribution function) at p in
// (0, 1): Acklam's rational approximation (relative error below 1.2e-9),
// its tails built on PortableLog.
double NormalQuantile(double p);

// A value as the sweep writes it into scripts and tables: rounded to
// `digits` significant decimal digits and written in the shortest form
// that says them ("0.3", "1250", "1.5e-07").
std::string FormatValue(double value, int digits);

}  // namespace app

// Portable numbers of generated sweeps. Compiled without contraction of
// multiply-adds (see CMakeLists.txt): a fused multiply-add rounds once where
// separate operations round twice, and would change the last bits on
// machines that have one.
#include "sweep/Sampling.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace app {

namespace {

// SplitMix64's constants: the state's step (2^64 / golden ratio, odd) and
// the two multipliers of its mixing function.
constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kMixB = 0x94D049BB133111EBull;

constexpr double kLn2 = 0.6931471805599453094;    // ln 2
constexpr double kSqrtHalf = 0.70710678118654752440;  // 1/sqrt(2)

}  // namespace

uint64_t Mix64(uint64_t x) {
    x = (x ^ (x >> 30)) * kMixA;
    x = (x ^ (x >> 27)) * kMixB;
    return x ^ (x >> 31);
}

uint64_t SplitMix64::Next() {
    state_ += kGoldenGamma;
    return Mix64(state_);
}

double SplitMix64::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

uint64_t SplitMix64::Below(uint64_t n) {
    // Outputs at or above the largest multiple of n would favour small values.
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % n;
    uint64_t x = Next();
    while (x >= limit) x = Next();
    return x % n;
}

uint64_t CaseSeed(uint64_t baseSeed, uint64_t index) { return Mix64(baseSeed + (index + 1) * kGoldenGamma); }

double PortableLog(double x) {
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)): frexp is exact.
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    // ln m = 2 atanh(z) = 2 (z + z^3/3 + z^5/5 + ...), |z| < 0.172: 20 terms
    // bring the rest below 1e-32.
    const double z = (m - 1) / (m + 1);
    const double z2 = z * z;
    double sum = 0;
    for (int k = 39; k >= 1; k -= 2) sum = sum * z2 + 1.0 / k;
    return 2 * z * sum + e * kLn2;
}

double NormalQuantile(double p) {
    // Acklam's coefficients, for the central region and the tails.
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;  // where the tails begin
    double x;
    if (p < low) {
        const double q = std::sqrt(-2 * PortableLog(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p > 1 - low) {
        const double q = std::sqrt(-2 * PortableLog(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else {
        const double q = p - 0.5;
        const double r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    return x;
}

std::string FormatValue(double value, int digits) {
    if (value == 0) return "0";  // also -0
    char buf[64];
    auto rounded = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    double back = 0;
    std::from_chars(buf, rounded.ptr, back);
    const auto shortest = std::to_chars(buf, buf + sizeof buf, back);
    return std::string(buf, shortest.ptr);
}

}  // namespace app

// Numbers as the host writes them into scenario files: the shortest text that
// reads back as the very value, plain digits where they are short enough, and
// a cut to the precision a caller allows.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "korvan/Simulation.h"
#include "scenario/Scenario.h"
#include "TempFolder.h"

namespace {

struct Case {
    double x;
    int maxPrecision;
    const char* text;
};

TEST(NumberTextTest, FormsOfTheShortestText) {
    const Case cases[] = {
        {0.0, 17, "0"},
        {-0.0, 17, "0"},
        {0.1, 17, "0.1"},
        {-2.5, 17, "-2.5"},
        {0.1 + 0.2, 17, "0.30000000000000004"},
        {6778000, 17, "6778000"},                  // plain, not 6.778e+06
        {6778000.25, 17, "6778000.25"},
        {1e14, 17, "100000000000000"},
        {0.000123, 17, "0.000123"},
        {1.5e-5, 17, "0.000015"},                  // plain down to 1e-5
        {1e-7, 17, "1e-07"},
        {-3.25e-9, 17, "-3.25e-09"},
        {1e15, 17, "1e+15"},
        {1e20, 17, "1e+20"},
        {1234567890123456.0, 17, "1234567890123456"},  // printf's %g keeps these digits plain
        {1.2345678901234568e17, 17, "1.2345678901234568e+17"},
        {5e-324, 17, "5e-324"},                    // the least subnormal
        {DBL_MAX, 17, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), 17, "inf"},
        // Cut to the precision allowed.
        {1.0 / 3, 12, "0.333333333333"},
        {12.5, 12, "12.5"},
        {6778000.123, 6, "6.778e+06"},
        {12345678, 6, "1.23457e+07"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, sim::FormatNumber(c.x, c.maxPrecision)) << c.x;
}

// Significant digits of a number text (its mantissa without sign, point and
// leading zeros).
int SignificantDigits(const std::string& text) {
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'e') break;
        if (c < '0' || c > '9') continue;
        if (c == '0' && leading) continue;
        leading = false;
        ++digits;
    }
    return digits;
}

TEST(NumberTextTest, AnyDoubleReadsBackFromItsShortestText) {
    std::mt19937_64 random(20261219);
    std::uniform_real_distribution<double> plainRange(-1e6, 1e6);
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern half the time, numbers of the sizes files hold else.
        double x;
        if (i % 2 == 0) {
            const uint64_t bits = random();
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x)) continue;
        } else {
            x = plainRange(random) * std::pow(10.0, static_cast<int>(random() % 12) - 6);
        }
        const std::string text = sim::FormatNumber(x);
        ASSERT_EQ(x, std::strtod(text.c_str(), nullptr)) << text;
        const double size = std::fabs(x);
        if (size >= 1e-5 && size < 1e15) {
            ASSERT_EQ(std::string::npos, text.find('e')) << text;
        }
        // None shorter reads back: the nearest text of one digit less does
        // not (where every digit written counts: not in 6778000).
        const int digits = SignificantDigits(text);
        ASSERT_LE(digits, 17) << text;
        if (digits > 1 && text.find_first_of(".e") != std::string::npos) {
            char fewer[400];
            std::snprintf(fewer, sizeof fewer, "%.*g", digits - 1, x);
            ASSERT_NE(x, std::strtod(fewer, nullptr)) << text << " and " << fewer;
        }
    }
}

// An orbiting vessel's turn rate is held in radians a second and written in
// degrees: the text a file gave comes back as it was, however the rate's
// conversion rounds.
TEST(NumberTextTest, TurnRatesInOrbitComeBackAsTheFileWroteThem) {
    TempFolder folder;
    const char* const rates[] = {"0.1 -0.0546 0.25", "1e-07 0.000015 -123.456", "0.5729577951308232 0 -0.0011",
                                 "3 45 -90", "0.30000000000000004 1.5e-12 700000"};
    for (const char* rate : rates) {
        sim::Simulation s{sim::Options()};
        sim::Error err;
        const std::string text = std::string("BEGIN_SHIPS\nO:Plain\n  STATUS Orbiting Earth\n  RPOS 6778000 0 0\n"
                                             "  RVEL 0 0 7668.5\n  VROT ") +
                                 rate + "\nEND\nEND_SHIPS\n";
        ASSERT_TRUE(s.LoadScenarioText(text, "rates.scn", err)) << err.message;
        std::vector<std::pair<std::string, std::string>> lines;
        ASSERT_TRUE(s.SavedLines("O", lines));
        std::string saved;
        for (const auto& line : lines)
            if (line.first == "VROT") saved = line.second;
        EXPECT_EQ(rate, saved);
    }
}

}  // namespace

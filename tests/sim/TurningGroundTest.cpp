// Landed vessels on a turning body: where a pad lies at a date (against the
// published Earth rotation angle, worked out here), the turn after six
// hours, the ground's velocity at lift-off, the airspeed over the turning
// ground, and a landed attitude (AROT) kept over a run.
#include <algorithm>
#include <cmath>
#include <string>

#include "EarthFrame.h"
#include "SimTestSupport.h"

namespace {

using earth::kDeg;
using earth::kJ2000;
using earth::kObliquity;
using earth::kPi;
const double kEarthRadius = earth::kRadius;

double Norm(const sim::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double Dot(const sim::Vec3& a, const sim::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Lifts off with more thrust than its weight on the Earth.
class Lifter : public VESSEL3 {
public:
    Lifter(OBJHANDLE h, int fm) : VESSEL3(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetTouchdownPoints(_V(0, -1, 1), _V(-1, -1, -1), _V(1, -1, -1));
        CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 20000, CreatePropellantResource(500), 3000);
    }
};

class TurningGroundTest : public SimTest {
protected:
    void SetUp() override { Register<Lifter>(S(), "Lifter"); }
    void Load(const std::string& ships, double mjd) {
        sim::Error err;
        char date[64];
        std::snprintf(date, sizeof date, "%.10f", mjd);
        ASSERT_TRUE(S().LoadScenarioText("BEGIN_ENVIRONMENT\n  Date MJD " + std::string(date) +
                                             "\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" + ships + "END_SHIPS\n",
                                         "g.scn", err))
            << err.message;
    }
    std::string Saved(const std::string& vessel, const std::string& keyword) {
        std::vector<std::pair<std::string, std::string>> lines;
        EXPECT_TRUE(S().SavedLines(vessel, lines));
        for (const auto& l : lines)
            if (l.first == keyword) return l.second;
        return "(none)";
    }
};

TEST_F(TurningGroundTest, KennedyPadAtADateAndSixHoursLater) {
    const double mjd = kJ2000 + 0.3;
    Load("Pad:Plain\n  STATUS Landed Earth\n  POS -80.6 28.6\n  HEADING 10\nEND\n", mjd);
    const sim::Vec3 at = Info("Pad").pos;
    const sim::Vec3 expected = earth::Fixed(-80.6, 28.6, kEarthRadius, mjd);
    // 0.01° of arc on the ground.
    EXPECT_NEAR(Norm(sim::Vec3{at.x - expected.x, at.y - expected.y, at.z - expected.z}), 0,
                0.01 * kDeg * kEarthRadius);

    S().SetDt(10);
    const int frames = 6 * 3600 / 10;
    for (int k = 0; k < frames; ++k) S().Step();
    const sim::Vec3 later = Info("Pad").pos;
    // Turned about the pole: 6 h of 1.00273781191135448 turns per day.
    const sim::Vec3 pole{0, std::cos(kObliquity), std::sin(kObliquity)};
    auto onEquator = [&](const sim::Vec3& p) {
        const double h = Dot(p, pole);
        return sim::Vec3{p.x - h * pole.x, p.y - h * pole.y, p.z - h * pole.z};
    };
    const sim::Vec3 a = onEquator(at), b = onEquator(later);
    const double turned = std::acos(Dot(a, b) / (Norm(a) * Norm(b))) / kDeg;
    EXPECT_NEAR(turned, 90.25, 0.01);
    // The same latitude (the pole of the date nods from the mean one by 0.005°).
    EXPECT_NEAR(Dot(at, pole), Dot(later, pole), 0.01 * kDeg * kEarthRadius);
    // Still on its spot: longitude, latitude and heading as loaded, no contact lost.
    EXPECT_EQ(Saved("Pad", "POS"), "-80.6 28.6");
    EXPECT_EQ(Saved("Pad", "HEADING"), "10");
    EXPECT_TRUE(Info("Pad").groundContact);
    // Moving with the ground (408 m/s at 28.6°), still in the air.
    EXPECT_NEAR(Norm(Info("Pad").vel), 2 * kPi * kEarthRadius * std::cos(28.6 * kDeg) / 86164.0989, 0.1);
    VECTOR3 air;
    Iface("Pad")->GetHorizonAirspeedVector(air);
    EXPECT_NEAR(std::sqrt(air.x * air.x + air.y * air.y + air.z * air.z), 0, 1e-6);
}

TEST_F(TurningGroundTest, LeavesTheGroundWithTheGroundsVelocity) {
    Load("L:Lifter\n  STATUS Landed Earth\n  POS 0 0\n  HEADING 90\nEND\n", kJ2000);
    S().SetDt(0.02);
    S().Step();
    const double ground = 2 * kPi * kEarthRadius / 86164.0989;  // m/s east at the equator
    EXPECT_NEAR(Norm(Info("L").vel), ground, 0.01);
    sim::Error err;
    ASSERT_TRUE(S().SetThrusterLevel("L", 0, 1, err)) << err.message;
    for (int k = 0; k < 50; ++k) S().Step();  // 1 s
    EXPECT_FALSE(Info("L").groundContact);
    // Up at 3.5 m/s; east with the ground, as the air.
    VECTOR3 air;
    Iface("L")->GetHorizonAirspeedVector(air);
    EXPECT_NEAR(air.y, 20000 / 1500.0 - 9.82, 0.3);
    EXPECT_NEAR(air.x, 0, 0.05);
    EXPECT_NEAR(air.z, 0, 0.05);
}

TEST_F(TurningGroundTest, LandedAttitudeIsKept) {
    Load("T:Plain\n  STATUS Landed Moon\n  POS 12.5 -3.25\n  HEADING 45\n  AROT 0 0 5\n  ALT 2\nEND\n"
         "U:Plain\n  STATUS Landed Mars\n  POS 100 20\n  HEADING 10\n  ALT 1\nEND\n",
         kJ2000 + 1234.5);
    S().SetDt(60);
    for (int k = 0; k < 600; ++k) S().Step();  // 10 h
    EXPECT_EQ(Saved("T", "POS"), "12.5 -3.25");
    EXPECT_EQ(Saved("T", "HEADING"), "45");
    EXPECT_EQ(Saved("T", "AROT"), "0 0 5");
    EXPECT_EQ(Saved("U", "POS"), "100 20");
    EXPECT_EQ(Saved("U", "AROT"), "(none)");
}

// Another vessel in a vessel's horizon: east, up and north where the vessel
// stands, whatever the Earth's turn at the date. Pads 0.01° of arc (1.1 km)
// north and east of a base lie that far along the horizon's axes, and
// the curve of the ground puts them 0.1 m below it.
TEST_F(TurningGroundTest, AnotherVesselInAVesselsHorizon) {
    Load("Base:Plain\n  STATUS Landed Earth\n  POS 20 30\n  HEADING 70\nEND\n"
         "North:Plain\n  STATUS Landed Earth\n  POS 20 30.01\n  HEADING 0\nEND\n"
         "East:Plain\n  STATUS Landed Earth\n  POS 20.01 30\n  HEADING 0\nEND\n",
         kJ2000 + 0.3);
    const double north = 0.01 * kDeg * kEarthRadius;
    const double east = north * std::cos(30 * kDeg);
    const struct {
        const char* vessel;
        sim::Vec3 expected;  // x east, y up, z north, m
    } cases[] = {
        {"North", {0, -north * north / (2 * kEarthRadius), north}},
        {"East", {east, -east * east / (2 * kEarthRadius), 0}},
    };
    for (const auto& c : cases) {
        sim::Vec3 h;
        ASSERT_TRUE(S().HorizonOffset(c.vessel, "Base", h)) << c.vessel;
        EXPECT_NEAR(h.x, c.expected.x, 1.0) << c.vessel;
        EXPECT_NEAR(h.y, c.expected.y, 0.05) << c.vessel;
        EXPECT_NEAR(h.z, c.expected.z, 1.0) << c.vessel;
    }
    sim::Vec3 ignored;
    EXPECT_FALSE(S().HorizonOffset("Nobody", "Base", ignored));
}

}  // namespace

// Attitudes and turn rates as the simulator writes them, at every place the
// host meets its numbers: scenario lines, VESSELSTATUS, the angular velocity
// a vessel reads, flight data and Global2Local. The figures are the
// simulator's own (craft it saved standing level, a launch stack on its
// tail, a craft held level in a lunar orbit); the checks work the simulator's
// rotation matrices out here from its documented form, and where the Earth
// turns, its frame from published figures (EarthFrame.h).
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "EarthFrame.h"
#include "SimTestSupport.h"

namespace {

using earth::kDeg;

struct V {
    double x, y, z;
};
double Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(const V& a) { return std::sqrt(Dot(a, a)); }
V Of(const sim::Vec3& v) { return V{v.x, v.y, v.z}; }
double AngleDeg(const V& a, const V& b) {
    return std::acos(std::fmax(-1.0, std::fmin(1.0, Dot(a, b) / (Norm(a) * Norm(b))))) / kDeg;
}

// Row-major 3×3.
struct M {
    double m[9];
    V Column(int j) const { return V{m[j], m[3 + j], m[6 + j]}; }
    V Times(const V& v) const {
        return V{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                 m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    V TransposeTimes(const V& v) const {
        return V{m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                 m[2] * v.x + m[5] * v.y + m[8] * v.z};
    }
};
M Product(const M& a, const M& b) {
    M r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i * 3 + j] += a.m[i * 3 + k] * b.m[k * 3 + j];
    return r;
}

// The simulator's AROT (degrees): Rx(a)·Ry(b)·Rz(c) with the rotation
// matrices of its left-handed frames, as its format documents them.
M SimulatorRotation(double a, double b, double c) {
    const double ca = std::cos(a * kDeg), sa = std::sin(a * kDeg), cb = std::cos(b * kDeg), sb = std::sin(b * kDeg),
                 cc = std::cos(c * kDeg), sc = std::sin(c * kDeg);
    const M rx{{1, 0, 0, 0, ca, sa, 0, -sa, ca}};
    const M ry{{cb, 0, -sb, 0, 1, 0, sb, 0, cb}};
    const M rz{{cc, sc, 0, -sc, cc, 0, 0, 0, 1}};
    return Product(Product(rx, ry), rz);
}

M RotationOf(const sim::VesselInfo& info) {
    M r;
    for (int i = 0; i < 9; ++i) r.m[i] = info.rotation[i];
    return r;
}

// Up, north and east at a place on the Earth, in the host's axes.
V Up(double lon, double lat, double mjd) { return Of(earth::Fixed(lon, lat, 1, mjd)); }
V East(double lon, double mjd) { return Of(earth::Fixed(lon + 90, 0, 1, mjd)); }
V North(double lon, double lat, double mjd) { return Of(earth::Fixed(lon + 180, 90 - lat, 1, mjd)); }
double HeadingDeg(const V& nose, double lon, double lat, double mjd) {
    const double h = std::atan2(Dot(nose, East(lon, mjd)), Dot(nose, North(lon, lat, mjd))) / kDeg;
    return h < 0 ? h + 360 : h;
}

// Near J2000, where the Earth frame above holds to 0.01°.
const double kMjd = earth::kJ2000 + 0.3;

struct LandedRow {
    const char* what;
    double lon, lat, heading;
    double arot[3];
    int upAxis;         // the vessel's axis that points up: 1 = y, 2 = z
    double noseHeading;  // degrees, or < 0 where the nose points up
};

// The simulator's files: its axes stand within 0.012° (the craft) and
// 0.016° (the stack) of the vertical; the mirrored reading puts them 127°
// and 60° off.
const LandedRow kLanded[] = {
    {"craft standing level", -80.6745293, 28.5197211, 100.02, {-63.125, -80.138, 123.889}, 1, 100.02},
    {"launch stack on its tail", -80.620863, 28.6270927, 180.57, {151.063, -8.225, 4.515}, 2, -1},
};
const double kUpTolerance = 0.03;  // degrees: the figures' own tilt and the Earth frame's 0.01°

std::string LandedShips(const LandedRow& r, const char* name) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s:Plain\n  STATUS Landed Earth\n  POS %.7f %.7f\n  HEADING %.2f\n  AROT %.3f %.3f %.3f\nEND\n", name,
                  r.lon, r.lat, r.heading, r.arot[0], r.arot[1], r.arot[2]);
    return text;
}

std::string Dated(double mjd, const std::string& ships) {
    char date[64];
    std::snprintf(date, sizeof date, "%.10f", mjd);
    return "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD " + std::string(date) + "\nEND_ENVIRONMENT\nBEGIN_SHIPS\n" +
           ships + "END_SHIPS\n";
}

class AttitudeTest : public SimTest {
protected:
    // A new simulation in place of the old one.
    void Fresh() {
        sim_.reset();
        sim::Options o;
        o.dt = 0.1;
        sim_ = std::make_unique<sim::Simulation>(o);
        sim_->SetGravity(0);
    }
    void Load(const std::string& text) {
        sim::Error err;
        ASSERT_TRUE(S().LoadScenarioText(text, "a.scn", err)) << err.message;
    }
    std::string Saved(const std::string& vessel, const std::string& keyword) {
        std::vector<std::pair<std::string, std::string>> lines;
        EXPECT_TRUE(S().SavedLines(vessel, lines));
        for (const auto& l : lines)
            if (l.first == keyword) return l.second;
        return "(none)";
    }
    // The text between BEGIN_SHIPS and END_SHIPS of a save now.
    std::string SavedShips() {
        const std::string text = S().SaveScenarioText();
        const size_t begin = text.find("BEGIN_SHIPS"), end = text.find("END_SHIPS");
        EXPECT_NE(begin, std::string::npos);
        return text.substr(begin, end - begin);
    }
};

TEST_F(AttitudeTest, LandedVesselsStandAsTheSimulatorSavedThem) {
    for (const LandedRow& r : kLanded) {
        SCOPED_TRACE(r.what);
        Fresh();
        Load(Dated(kMjd, LandedShips(r, "C")));
        const sim::VesselInfo info = Info("C");
        const M rot = RotationOf(info);
        EXPECT_LT(AngleDeg(rot.Column(r.upAxis), Up(r.lon, r.lat, kMjd)), kUpTolerance);
        if (r.noseHeading >= 0) {
            EXPECT_NEAR(HeadingDeg(rot.Column(2), r.lon, r.lat, kMjd), r.noseHeading, 0.01);
        }

        // VESSELSTATUS gives the simulator's angles in the global frame.
        VESSELSTATUS vs;
        Iface("C")->GetStatus(vs);
        const M status = SimulatorRotation(vs.arot.x / kDeg, vs.arot.y / kDeg, vs.arot.z / kDeg);
        EXPECT_LT(AngleDeg(status.Column(r.upAxis), Up(r.lon, r.lat, kMjd)), kUpTolerance);

        // Flight data: level, at the nose's heading.
        sim::FlightData f;
        ASSERT_TRUE(S().Flight("C", f));
        if (r.upAxis == 1) {
            EXPECT_NEAR(f.pitch / kDeg, 0, kUpTolerance);
            EXPECT_NEAR(f.bank / kDeg, 0, kUpTolerance);
            EXPECT_NEAR(f.heading / kDeg, r.noseHeading, 0.01);
        } else {
            EXPECT_NEAR(f.pitch / kDeg, 90, kUpTolerance);
        }
    }
}

// A landed AROT is in the body's turning frame: the same text at any date,
// and a second load and save gives the first save's text, also for a vessel
// on its tail whose heading its attitude cannot say.
TEST_F(AttitudeTest, LandedAttitudesComeBackTheSameAtEveryDateAndEverySave) {
    const std::string ships = LandedShips(kLanded[0], "C") + LandedShips(kLanded[1], "L") +
                              "N:Plain\n  STATUS Landed Earth\n  POS -80.6 28.6\n  AROT 0 0 -90\nEND\n";
    Load(Dated(kMjd, ships));
    EXPECT_EQ(Saved("C", "AROT"), "-63.125 -80.138 123.889");
    EXPECT_EQ(Saved("C", "HEADING"), "100.02");
    EXPECT_EQ(Saved("L", "AROT"), "151.063 -8.225 4.515");
    EXPECT_EQ(Saved("L", "HEADING"), "180.57");
    S().SetDt(60);
    Steps(60);  // an hour of the Earth's turn
    const std::string first = SavedShips();
    EXPECT_EQ(Saved("L", "HEADING"), "180.57");
    EXPECT_EQ(Saved("N", "AROT"), "0 0 -90");
    for (double mjd : {kMjd + 0.25, kMjd + 1000.7, 40000.0}) {
        Fresh();
        Load(Dated(mjd, first.substr(std::string("BEGIN_SHIPS").size() + 1)));
        EXPECT_EQ(SavedShips(), first) << "at MJD " << mjd;
    }
}

// Without AROT a landed vessel stands level at its HEADING.
TEST_F(AttitudeTest, LandedWithoutArotStandsLevelAtItsHeading) {
    Load(Dated(kMjd, "H:Plain\n  STATUS Landed Earth\n  POS 30 -20\n  HEADING 250\nEND\n"));
    const M rot = RotationOf(Info("H"));
    EXPECT_LT(AngleDeg(rot.Column(1), Up(30, -20, kMjd)), 0.01);
    EXPECT_NEAR(HeadingDeg(rot.Column(2), 30, -20, kMjd), 250, 0.01);
    EXPECT_EQ(Saved("H", "AROT"), "(none)");
}

// Tilted on the ground by the run (here: set on its tail), a vessel whose
// file had no AROT gets one, and stands so again when its save is loaded.
TEST_F(AttitudeTest, ATiltTheFileDidNotGiveIsSavedAndComesBack) {
    Load(Dated(kMjd, "P:Plain\n  STATUS Landed Earth\n  POS 30 -20\n  HEADING 250\nEND\n"));
    const M level = RotationOf(Info("P"));
    // Nose up: the old up becomes the nose, the old nose points down the y axis.
    const V x = level.Column(0), y = level.Column(1), z = level.Column(2);
    const MATRIX3 onTail = _M(x.x, -z.x, y.x, x.y, -z.y, y.y, x.z, -z.z, y.z);
    Iface("P")->SetRotationMatrix(onTail);
    ASSERT_NE(Saved("P", "AROT"), "(none)");
    const std::string saved = S().SaveScenarioText();
    Fresh();
    Load(saved);
    EXPECT_LT(AngleDeg(RotationOf(Info("P")).Column(2), Up(30, -20, kMjd)), 0.01);
    EXPECT_LT(AngleDeg(RotationOf(Info("P")).Column(0), x), 0.01);
    EXPECT_EQ(S().SaveScenarioText(), saved);
}

// Landed by RPOS alone: at the longitude and latitude it points to.
TEST_F(AttitudeTest, LandedByRposStandsAtItsLongitude) {
    const sim::Vec3 at = earth::Fixed(-80.6, 28.6, earth::kRadius, kMjd);
    char ships[256];
    std::snprintf(ships, sizeof ships, "R:Plain\n  STATUS Landed Earth\n  RPOS %.3f %.3f %.3f\n  HEADING 10\nEND\n",
                  at.x, at.y, at.z);
    Load(Dated(kMjd, ships));
    const V pos = Of(Info("R").pos);
    EXPECT_LT(AngleDeg(pos, Of(at)), 0.01);
    double lon = 0, lat = 0;
    ASSERT_EQ(std::sscanf(Saved("R", "POS").c_str(), "%lf %lf", &lon, &lat), 2) << Saved("R", "POS");
    EXPECT_NEAR(lon, -80.6, 0.01);
    EXPECT_NEAR(lat, 28.6, 0.01);
}

// A craft the simulator saved held level in a lunar orbit, its VROT the
// orbit's own turn.
const char* const kLunarCraft =
    "O:Plain\n  STATUS Orbiting Moon\n  RPOS 1487650.291 -336393.156 866161.164\n"
    "  RVEL -747.4097 -1269.7886 790.0740\n  AROT -58.092 26.539 71.454\n  VROT -0.0546 0.0000 -0.0011\nEND\n";
const V kLunarPos{1487650.291, -336393.156, 866161.164}, kLunarVel{-747.4097, -1269.7886, 790.0740};

TEST_F(AttitudeTest, OrbitingCraftFacesAndTurnsAsTheSimulatorFlewIt) {
    Load(Dated(kMjd, kLunarCraft));
    const M rot = RotationOf(Info("O"));
    // Up from the Moon, nose along its way (the mirrored reading: 147° and 124°).
    EXPECT_LT(AngleDeg(rot.Column(1), kLunarPos), 0.03);
    EXPECT_LT(AngleDeg(rot.Column(2), kLunarVel), 0.03);

    // The vessel and VESSELSTATUS read the file's turn rates and angles.
    VECTOR3 w;
    Iface("O")->GetAngularVel(w);
    EXPECT_NEAR(w.x, -0.0546 * kDeg, 1e-12);
    EXPECT_NEAR(w.y, 0, 1e-12);
    EXPECT_NEAR(w.z, -0.0011 * kDeg, 1e-12);
    VESSELSTATUS vs;
    Iface("O")->GetStatus(vs);
    EXPECT_NEAR(vs.vrot.x, -0.0546 * kDeg, 1e-12);
    EXPECT_NEAR(vs.vrot.z, -0.0011 * kDeg, 1e-12);
    EXPECT_LT(AngleDeg(SimulatorRotation(vs.arot.x / kDeg, vs.arot.y / kDeg, vs.arot.z / kDeg).Column(1), kLunarPos),
              0.03);

    // Global2Local over the Moon: its centre lies below the craft, by the
    // file's own numbers.
    VECTOR3 moon, local;
    oapiGetGlobalPos(oapiGetObjectByName("Moon"), &moon);
    Iface("O")->Global2Local(moon, local);
    const V expected = SimulatorRotation(-58.092, 26.539, 71.454)
                           .TransposeTimes(V{-kLunarPos.x, -kLunarPos.y, -kLunarPos.z});
    EXPECT_NEAR(local.x, expected.x, 1e-3);
    EXPECT_NEAR(local.y, expected.y, 1e-3);
    EXPECT_NEAR(local.z, expected.z, 1e-3);

    // Flown for a quarter of its orbit it keeps level: up from the Moon
    // (turned the other way it would stand upside down by then).
    S().SetDt(1);
    Steps(1650);
    const sim::VesselInfo later = Info("O");
    EXPECT_LT(AngleDeg(RotationOf(later).Column(1), Of(later.pos)), 2.0);
    EXPECT_LT(AngleDeg(RotationOf(later).Column(2), Of(later.vel)), 2.0);
}

// The script's spin is the rate the vessel reads and VROT writes.
TEST_F(AttitudeTest, SpinIsInTheSimulatorsSense) {
    Load(Dated(kMjd, kLunarCraft));
    sim::Error err;
    ASSERT_TRUE(S().SetAngularVelocity("O", sim::Vec3{0.01, 0, -0.02}, err)) << err.message;
    VECTOR3 w;
    Iface("O")->GetAngularVel(w);
    EXPECT_EQ(w.x, 0.01);
    EXPECT_EQ(w.z, -0.02);
    EXPECT_EQ(Info("O").angVel.x, 0.01);
    double vrot[3];
    ASSERT_EQ(std::sscanf(Saved("O", "VROT").c_str(), "%lf %lf %lf", &vrot[0], &vrot[1], &vrot[2]), 3);
    EXPECT_NEAR(vrot[0], 0.01 / kDeg, 1e-12);
    EXPECT_NEAR(vrot[2], -0.02 / kDeg, 1e-12);
    // A turn of +0.01 rad/s about x for 10 s, by the simulator's Rx: the
    // nose (z) rises toward +y.
    const M before = RotationOf(Info("O"));
    ASSERT_TRUE(S().SetAngularVelocity("O", sim::Vec3{0.01, 0, 0}, err)) << err.message;
    S().SetDt(0.1);
    Steps(100);
    const M turned = Product(before, SimulatorRotation(0.1 / kDeg, 0, 0));
    const V nose = RotationOf(Info("O")).Column(2);
    EXPECT_LT(AngleDeg(nose, turned.Column(2)), 0.01);
    EXPECT_NEAR(Dot(before.Column(1), nose), std::sin(0.1), 1e-3);
}

// Every one of the 17 significant digits of a saved number comes back: a
// lost one makes reloaded runs stop repeating bit for bit.
TEST_F(AttitudeTest, SavedNumbersKeepAllSeventeenDigits) {
    Load("BEGIN_SHIPS\nF:Plain\n  STATUS Flying\n  RPOS 0.30000000000000004 100.00000000000001 -1234.5678901234567\n"
         "  RVEL 0 0 0\nEND\nE:Plain\n  STATUS Orbiting Earth\n  RPOS 6778137.1234567035 0 0\n"
         "  RVEL 0 0.30000000000000004 7668.5\nEND\nEND_SHIPS\n");
    EXPECT_EQ(Saved("F", "RPOS"), "0.30000000000000004 100.00000000000001 -1234.5678901234567");
    EXPECT_EQ(Saved("E", "RPOS"), "6778137.1234567035 0 0");
    EXPECT_EQ(Saved("E", "RVEL"), "0 0.30000000000000004 7668.5");
}

// In the flat world a run saved and loaded again goes on as the run that
// was never stopped, to the last bit.
TEST_F(AttitudeTest, AReloadedRunRepeatsBitForBit) {
    const std::string text =
        "GRAVITY 1.62\nBEGIN_SHIPS\nF:Plain\n  STATUS Flying\n  RPOS 0.1 1000.3 -7.7\n  RVEL 1.1 3.3 -0.7\nEND\n"
        "END_SHIPS\n";
    Load(text);
    S().SetDt(0.1);
    Steps(37);
    const std::string middle = S().SaveScenarioText();
    Steps(37);
    const sim::VesselInfo straight = Info("F");
    Fresh();
    Load(middle);
    S().SetDt(0.1);
    Steps(37);
    const sim::VesselInfo again = Info("F");
    EXPECT_EQ(again.pos.x, straight.pos.x);
    EXPECT_EQ(again.pos.y, straight.pos.y);
    EXPECT_EQ(again.pos.z, straight.pos.z);
    EXPECT_EQ(again.vel.y, straight.vel.y);
}

}  // namespace

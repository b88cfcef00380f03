// The body-state table against published figures: lunar perigees, the
// Moon's place in a worked example of Meeus' "Astronomical Algorithms",
// Venus' heliocentric place from the same book, the 2003 close approach and
// opposition of Mars, the Earth's tilt and rotation angle, spheres of
// influence, and a mean moon orbit in its planet's equator.
#include <cmath>

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include "world/BodyStates.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDeg = kPi / 180.0;
const double kAu = 149597870700.0;  // m
const double kDay = 86400.0;

double Len(const VECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VECTOR3 Sub(const VECTOR3& a, const VECTOR3& b) { return _V(a.x - b.x, a.y - b.y, a.z - b.z); }
double Dot3(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Modified Julian date of a calendar date (Gregorian), hours in the day.
double Mjd(int y, int m, int d, double hours) {
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const int a = y / 100, b = 2 - a + a / 4;
    const double jd = std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + d + b - 1524.5;
    return jd - 2400000.5 + hours / 24.0;
}

// Ecliptic longitude (J2000, degrees in [0, 360)) and latitude of a global
// vector: x toward the equinox, y ecliptic north, z 90° of longitude.
double Longitude(const VECTOR3& v) {
    double l = std::atan2(v.z, v.x) / kDeg;
    return l < 0 ? l + 360 : l;
}
double Latitude(const VECTOR3& v) { return std::asin(v.y / Len(v)) / kDeg; }
double AngleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

// General precession in longitude from the equinox of a date to J2000
// (Lieske et al. 1977, as in Meeus ch. 21), degrees to add.
double PrecessionToJ2000(double mjd) {
    const double t = (mjd - 51544.5) / 36525.0;
    return -(5029.0966 * t + 1.11113 * t * t) / 3600.0;
}

int Body(const char* name) { return sim::FindBody(name); }

sim::BodyTable At(double mjd) {
    sim::BodyTable t;
    t.Update(mjd);
    return t;
}

double EarthMoonKm(double mjd) {
    const sim::BodyTable t = At(mjd);
    return Len(Sub(t[Body("Moon")].pos, t[Body("Earth")].pos)) / 1e3;
}

// Published lunar perigees (distance between centres, km) of the
// "supermoons" of 2011, 2012 and 2016; the distance is near its minimum
// there, so minutes of time do not matter.
TEST(BodyStatesTest, EarthMoonDistanceAtPublishedPerigees) {
    struct Perigee {
        int y, m, d;
        double hoursUt, km;
    };
    const Perigee kPerigees[] = {
        {2011, 3, 19, 19.15, 356577},
        {2012, 5, 6, 3.57, 356955},
        {2016, 11, 14, 11.38, 356509},
    };
    for (const Perigee& p : kPerigees) {
        const double mjd = Mjd(p.y, p.m, p.d, p.hoursUt);
        EXPECT_NEAR(EarthMoonKm(mjd), p.km, 0.005 * p.km) << p.y;
        // A minimum: a day either side the Moon is farther.
        EXPECT_GT(EarthMoonKm(mjd - 1), EarthMoonKm(mjd)) << p.y;
        EXPECT_GT(EarthMoonKm(mjd + 1), EarthMoonKm(mjd)) << p.y;
    }
}

// Meeus, Example 47.a: 1992 April 12, 0h TD: distance 368409.7 km, apparent
// longitude 133.162655° (of the date, with nutation 0.004610°), latitude
// -3.229126°.
TEST(BodyStatesTest, MoonPlaceOfAWorkedExample) {
    const double mjd = Mjd(1992, 4, 12, 0);
    const sim::BodyTable t = At(mjd);
    const VECTOR3 geo = Sub(t[Body("Moon")].pos, t[Body("Earth")].pos);
    EXPECT_NEAR(Len(geo) / 1e3, 368409.7, 0.005 * 368409.7);
    const double meanOfDate = 133.162655 - 0.004610;
    EXPECT_NEAR(AngleDiff(Longitude(geo), meanOfDate + PrecessionToJ2000(mjd)), 0, 0.05);
    EXPECT_NEAR(Latitude(geo), -3.229126, 0.05);
}

// Meeus, Example 32.a: Venus on 1992 December 20, 0h TD, heliocentric
// L = 26.11428°, B = -2.62070°, R = 0.724603 au (ecliptic of the date).
TEST(BodyStatesTest, VenusHeliocentricPlace) {
    const double mjd = Mjd(1992, 12, 20, 0);
    const VECTOR3 venus = At(mjd)[Body("Venus")].pos;
    EXPECT_NEAR(AngleDiff(Longitude(venus), 26.11428 + PrecessionToJ2000(mjd)), 0, 0.1);
    EXPECT_NEAR(Latitude(venus), -2.62070, 0.1);
    EXPECT_NEAR(Len(venus) / kAu, 0.724603, 0.001 * 0.724603);
}

// Mars' closest approach of 2003: 2003 August 27, 9:51 UT, 0.37271925 au;
// its opposition the next day, August 28, 17:56 UT (Mars opposite the Sun
// in longitude, seen from the Earth).
TEST(BodyStatesTest, MarsCloseApproachAndOppositionOf2003) {
    const double closest = Mjd(2003, 8, 27, 9 + 51 / 60.0);
    auto distanceAu = [](double mjd) {
        const sim::BodyTable t = At(mjd);
        return Len(Sub(t[Body("Mars")].pos, t[Body("Earth")].pos)) / kAu;
    };
    EXPECT_NEAR(distanceAu(closest), 0.37271925, 0.001 * 0.37271925);
    EXPECT_GT(distanceAu(closest - 0.5), distanceAu(closest));
    EXPECT_GT(distanceAu(closest + 0.5), distanceAu(closest));

    const sim::BodyTable t = At(Mjd(2003, 8, 28, 17 + 56 / 60.0));
    const VECTOR3 earth = t[Body("Earth")].pos;
    const VECTOR3 mars = Sub(t[Body("Mars")].pos, earth);
    const VECTOR3 sun = Sub(t[Body("Sun")].pos, earth);
    EXPECT_NEAR(AngleDiff(Longitude(mars), Longitude(sun) + 180), 0, 0.1);
}

// The Earth's pole at J2000 lies at the obliquity (23.4392911°) from the
// ecliptic pole, toward ecliptic longitude 90° (the equinox lies on both
// planes); the Greenwich meridian points to the Earth rotation angle,
// 2π (0.7790572732640 + 1.00273781191135448 Du), along the equator; and the
// ground at the equator (6378.137 km) moves east at 465.1 m/s.
TEST(BodyStatesTest, EarthTiltAndRotationAngle) {
    const double j2000 = 51544.5;
    const sim::BodyTable t = At(j2000);
    const sim::BodyState& earth = t[Body("Earth")];
    const double eps = 23.4392911 * kDeg;
    EXPECT_NEAR(Dot3(earth.pole, _V(0, std::cos(eps), std::sin(eps))), 1.0, 1e-8);

    // UT1 taken as UTC: TT less 32.184 s and the 32 leap seconds of 1999 to
    // 2005.
    const double ttMinusUtc = 64.184;  // s
    for (double days : {0.0, 0.25, 1234.5678}) {
        const sim::BodyTable d = At(j2000 + days);
        const sim::BodyState& e = d[Body("Earth")];
        const double du = days - ttMinusUtc / kDay;
        const double era = std::fmod(2 * kPi * (0.7790572732640 + 1.00273781191135448 * du), 2 * kPi);
        // Greenwich in the ICRS near J2000 (precession over 3.4 years is
        // below 0.05°): right ascension = ERA on the equator.
        const VECTOR3 g = sim::TurningToGlobal(e, _V(1, 0, 0));
        const double x = g.x, yEq = g.z * std::cos(eps) - g.y * std::sin(eps);
        double ra = std::atan2(yEq, x);
        EXPECT_NEAR(std::remainder(ra - era, 2 * kPi) / kDeg, 0, 0.05) << days;
    }

    // Ground speed at the equator, eastward (toward turning +z at longitude 0).
    const VECTOR3 equator = sim::TurningToGlobal(earth, _V(6.378137e6, 0, 0));
    const VECTOR3 v = sim::GroundVelocity(earth, equator);
    EXPECT_NEAR(Len(v), 465.1, 0.5);
    EXPECT_NEAR(Dot3(v, sim::TurningToGlobal(earth, _V(0, 0, 1))) / Len(v), 1.0, 1e-9);
}

// The Earth's turn at dates from 1973 to 2024 against ERFA's
// celestial-to-terrestrial matrix (IAU 2000B, no polar motion) at UT1 taken
// as UTC, with the leap seconds (TAI - UTC) published for each date: the
// prime meridian within 0.2 arcseconds. UT1 itself is within 0.9 s of UTC,
// some 14 arcseconds of turn; taken as TT, the Earth would stand 0.29° (69 s
// of turn) off in 2024.
TEST(BodyStatesTest, EarthTurnsWithUt1TakenAsUtc) {
    const struct {
        double mjd;  // TT
        double leapSeconds;
    } dates[] = {{41700.3, 12}, {51544.5, 32}, {55000.7, 34}, {57764.1, 37}, {60310.5, 37}};
    double ecliptic[3][3];
    eraEcm06(ERFA_DJ00, 0.0, ecliptic);
    for (const auto& d : dates) {
        const sim::BodyTable t = At(d.mjd);
        const VECTOR3 greenwich = sim::TurningToGlobal(t[Body("Earth")], _V(1, 0, 0));
        auto expected = [&](double ut1) {
            double c2t[3][3], out[3];
            eraC2t00b(ERFA_DJM0, d.mjd, ERFA_DJM0, ut1, 0, 0, c2t);
            eraRxp(ecliptic, c2t[0], out);  // the terrestrial x axis, in the ecliptic
            return _V(out[0], out[2], out[1]);  // left-handed: x, z, y
        };
        const VECTOR3 atUtc = expected(d.mjd - (32.184 + d.leapSeconds) / kDay);
        EXPECT_LT(std::acos(std::fmin(1.0, Dot3(greenwich, atUtc))) / kDeg * 3600, 0.2) << d.mjd;
        if (d.mjd > 60000) {
            const VECTOR3 atTt = expected(d.mjd);
            EXPECT_NEAR(std::acos(Dot3(atUtc, atTt)) / kDeg, 0.29, 0.005) << d.mjd;
        }
    }
}

// Velocities between the hourly points where ERFA's theories are tabulated
// (a quarter, a half and 0.9 of an hour past one) against the theories
// themselves at that date: the Earth's from the Sun (eraEpv00), the Moon's
// from the Earth (eraMoon98), planets' from the Sun (eraPlan94); and against
// the change of the table's own places over a minute about the date.
TEST(BodyStatesTest, VelocitiesBetweenTabulatedPointsAgreeWithErfa) {
    double ecliptic[3][3];
    eraEcm06(ERFA_DJ00, 0.0, ecliptic);
    auto global = [&](double pv[2][3]) {
        double out[3];
        eraRxp(ecliptic, pv[1], out);
        const double scale = kAu / kDay;  // au/day to m/s
        return _V(out[0] * scale, out[2] * scale, out[1] * scale);  // left-handed: x, z, y
    };
    const struct {
        const char* body;
        int planet;  // eraPlan94's number; 0: the Earth, -1: the Moon
    } bodies[] = {{"Earth", 0}, {"Moon", -1}, {"Mars", 4}, {"Jupiter", 5}, {"Venus", 2}};
    const double knot = 51544.5 + 24 * 365.25;  // a whole hour from J2000
    for (double past : {0.25, 0.5, 0.9}) {
        const double mjd = knot + past / 24;
        const sim::BodyTable t = At(mjd);
        const sim::BodyTable before = At(mjd - 30 / kDay), after = At(mjd + 30 / kDay);
        for (const auto& b : bodies) {
            double pv[2][3], pvb[2][3];
            VECTOR3 vel = t[Body(b.body)].vel;
            if (b.planet == 0) {
                eraEpv00(ERFA_DJM0, mjd, pv, pvb);
            } else if (b.planet < 0) {
                eraMoon98(ERFA_DJM0, mjd, pv);
                vel = Sub(vel, t[Body("Earth")].vel);
            } else {
                // eraPlan94's velocity is that of its mean elements, up to
                // some 5 m/s from how its places move: the motion of the
                // places is the reference.
                double early[2][3], late[2][3];
                eraPlan94(ERFA_DJM0, mjd - 30 / kDay, b.planet, early);
                eraPlan94(ERFA_DJM0, mjd + 30 / kDay, b.planet, late);
                eraPlan94(ERFA_DJM0, mjd, b.planet, pv);
                for (int i = 0; i < 3; ++i) pv[1][i] = (late[0][i] - early[0][i]) / (60 / kDay);
            }
            EXPECT_LT(Len(Sub(vel, global(pv))), 1e-2) << b.body << " " << past << " h past the point";
            const VECTOR3 moved = Sub(after[Body(b.body)].pos, before[Body(b.body)].pos);
            const VECTOR3 mean = _V(moved.x / 60, moved.y / 60, moved.z / 60);
            EXPECT_LT(Len(Sub(mean, t[Body(b.body)].vel)), 1e-3) << b.body << " " << past << " h past the point";
        }
    }
}

// The ground velocity agrees with how the turning frame moves between dates,
// for a body turning forwards and one turning backwards.
TEST(BodyStatesTest, GroundVelocityFollowsTheTurningFrame) {
    for (const char* name : {"Earth", "Mars", "Venus", "Uranus", "Io"}) {
        const int b = Body(name);
        const double mjd = 58000, h = 1.0;
        const sim::BodyTable t0 = At(mjd), t1 = At(mjd + h / kDay);
        const VECTOR3 fixed = _V(1e6, 2e6, -3e6);
        const VECTOR3 p0 = sim::TurningToGlobal(t0[b], fixed), p1 = sim::TurningToGlobal(t1[b], fixed);
        const VECTOR3 v = sim::GroundVelocity(t0[b], p0);
        const VECTOR3 moved = _V((p1.x - p0.x) / h, (p1.y - p0.y) / h, (p1.z - p0.z) / h);
        EXPECT_NEAR(Len(Sub(moved, v)), 0, 1e-3 * Len(v) + 1e-6) << name;
    }
}

// Spheres of influence, published: the Earth's about 925,000 km, the Moon's
// about 66,100 km.
TEST(BodyStatesTest, SpheresOfInfluence) {
    const sim::BodyTable t = At(Mjd(2020, 1, 1, 0));
    EXPECT_NEAR(t[Body("Earth")].soi / 1e3, 925000, 0.03 * 925000);
    EXPECT_NEAR(t[Body("Moon")].soi / 1e3, 66100, 0.08 * 66100);
    EXPECT_EQ(t[Body("Moon")].parent, Body("Earth"));
    EXPECT_EQ(t[Body("Io")].parent, Body("Jupiter"));
    EXPECT_EQ(t[Body("Sun")].parent, -1);

    const VECTOR3 nearMoon = _V(0, 1e6, 0);
    const VECTOR3 moonFromEarth = Sub(t[Body("Moon")].pos, t[Body("Earth")].pos);
    const VECTOR3 rel = _V(moonFromEarth.x + nearMoon.x, moonFromEarth.y + nearMoon.y, moonFromEarth.z + nearMoon.z);
    EXPECT_EQ(sim::SphereBody(t, Body("Earth"), rel), Body("Moon"));
    EXPECT_EQ(sim::SphereBody(t, Body("Earth"), _V(7e6, 0, 0)), Body("Earth"));
    EXPECT_EQ(sim::SphereBody(t, Body("Earth"), _V(2e9, 0, 0)), Body("Sun"));
    EXPECT_EQ(sim::SphereBody(t, Body("Moon"), _V(2e8, 0, 0)), Body("Earth"));
}

// Io keeps to its published mean distance (421,800 km, e = 0.004) in
// Jupiter's equator (pole at RA 268.056595°, Dec 64.495303°), going round
// the way Jupiter turns.
TEST(BodyStatesTest, IoInJupitersEquator) {
    const double ra = 268.056595 * kDeg, dec = 64.495303 * kDeg, eps = 23.4392911 * kDeg;
    // The pole in the ICRS, then in the ecliptic (x, y north, z) of the host.
    const double px = std::cos(dec) * std::cos(ra), py = std::cos(dec) * std::sin(ra), pz = std::sin(dec);
    const VECTOR3 pole = _V(px, -py * std::sin(eps) + pz * std::cos(eps), py * std::cos(eps) + pz * std::sin(eps));
    for (double mjd : {51544.5, 55000.25, 60000.75}) {
        const sim::BodyTable t = At(mjd);
        const VECTOR3 r = Sub(t[Body("Io")].pos, t[Body("Jupiter")].pos);
        const VECTOR3 v = Sub(t[Body("Io")].vel, t[Body("Jupiter")].vel);
        EXPECT_NEAR(Len(r) / 1e3, 421800, 0.005 * 421800) << mjd;
        EXPECT_NEAR(Dot3(r, pole) / Len(r), 0, std::sin(0.1 * kDeg)) << mjd;
        // Left-handed axes: a prograde orbit has r × v against the pole.
        const VECTOR3 h = _V(r.y * v.z - r.z * v.y, r.z * v.x - r.x * v.z, r.x * v.y - r.y * v.x);
        EXPECT_LT(Dot3(h, pole), 0) << mjd;
    }
}

}  // namespace

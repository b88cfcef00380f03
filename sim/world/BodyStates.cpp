// The body-state table: ERFA's theories for the Earth, the Moon and the
// planets, mean Keplerian orbits for the other moons and Vesta, and each
// body's orientation, at one date.
#include "world/BodyStates.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "world/HostMath.h"

namespace sim {

namespace {

const double kMetresPerAu = ERFA_DAU;
const double kSecondsPerErfaDay = ERFA_DAYSEC;
const double kJ2000Mjd = ERFA_DJM00;  // MJD of J2000.0 (TT)
// Turn rate of the Earth rotation angle: 1.00273781191135448 turns per UT1
// day (IAU 2000 definition, as in eraEra00).
const double kEarthRate = ERFA_D2PI * 1.00273781191135448 / ERFA_DAYSEC;  // rad/s
// TT runs 32.184 s ahead of TAI (the Earth's turn is reckoned in UT1,
// taken here as UTC: within 0.9 s of it by the definition of UTC).
const double kTtMinusTai = 32.184;  // s
// Laplace's sphere of influence: r = d · (m / M)^kSoiExponent.
const double kSoiExponent = 0.4;
// Spacing of the dates at which ERFA's theories are evaluated.
const double kKnotDays = 1.0 / 24.0;
// Half the span of the central difference that gives a planet's velocity
// (days): a minute, where the difference's own error (the third derivative
// times span squared over 6) and its rounding stay below a micrometre per
// second.
const double kPlanetVelocitySpan = 60.0 / 86400.0;

// ERFA's planetary theory eraPlan94 numbers the planets 1 to 8 (3: the
// Earth-Moon barycentre, not used: the Earth comes from eraEpv00).
struct PlanetTheory {
    const char* body;
    int number;
};
const PlanetTheory kPlanetTheories[] = {
    {"Mercury", 1}, {"Venus", 2}, {"Mars", 4}, {"Jupiter", 5}, {"Saturn", 6}, {"Uranus", 7}, {"Neptune", 8},
};

// Published IAU rotational elements at J2000.0 (mean values, no periodic
// terms): the north pole in the ICRF and the prime meridian's angle from the
// ascending node of the body's equator on the ICRF equator. The turn rate is
// the sidereal period of the body configuration (Bodies.cpp) where it gives
// one, else the published rate. The Earth is not here: its orientation at
// the date comes from ERFA.
struct RotationElements {
    const char* body;
    double poleRa, poleDec, w0;  // degrees
    double wRate;                // degrees per day
};
const RotationElements kRotationElements[] = {
    // body       pole RA      pole Dec    W0         W rate
    {"Sun", 286.13, 63.87, 84.176, 14.1844000},
    {"Mercury", 281.0097, 61.4143, 329.5469, 6.1385025},
    {"Venus", 272.76, 67.16, 160.20, -1.4813688},
    {"Moon", 269.9949, 66.5392, 38.3213, 13.17635815},
    {"Mars", 317.68143, 52.88650, 176.630, 350.89198226},
    {"Vesta", 309.031, 42.235, 285.39, 1617.3329428},
    {"Jupiter", 268.056595, 64.495303, 284.95, 870.5360000},
    {"Saturn", 40.589, 83.537, 38.90, 810.7939024},
    {"Uranus", 257.311, -15.175, 203.81, -501.1600928},
    {"Neptune", 299.36, 43.46, 249.978, 541.1397757},
};

// Published mean orbits of the moons without a theory in ERFA, and of Vesta.
// The reference plane is the parent's equator (node on the ICRF equator,
// normal along the parent's spin) or the ecliptic (node at the equinox); an
// inclination above 90° goes backwards. Node, periapsis and mean anomaly are
// taken as 0 at J2000 (the phase is not published with these elements).
struct MeanOrbit {
    const char* body;
    const char* parent;
    double a;       // semi-major axis, km
    double period;  // sidereal, days
    double e;
    double i;       // degrees
    bool equator;   // plane: the parent's equator (else the ecliptic)
};
const MeanOrbit kMeanOrbits[] = {
    // body        parent     a (km)     period (d)  e       i (deg)  plane
    {"Phobos", "Mars", 9376, 0.31891, 0.0151, 1.08, true},
    {"Deimos", "Mars", 23458, 1.26244, 0.0002, 1.79, true},
    {"Io", "Jupiter", 421800, 1.769138, 0.004, 0.04, true},
    {"Europa", "Jupiter", 671100, 3.551181, 0.009, 0.47, true},
    {"Ganymede", "Jupiter", 1070400, 7.154553, 0.001, 0.18, true},
    {"Callisto", "Jupiter", 1882700, 16.689018, 0.007, 0.19, true},
    {"Mimas", "Saturn", 185539, 0.942422, 0.0196, 1.57, true},
    {"Enceladus", "Saturn", 237948, 1.370218, 0.0047, 0.01, true},
    {"Tethys", "Saturn", 294619, 1.887802, 0.0001, 1.09, true},
    {"Dione", "Saturn", 377396, 2.736915, 0.0022, 0.03, true},
    {"Rhea", "Saturn", 527108, 4.518212, 0.0012, 0.35, true},
    {"Titan", "Saturn", 1221870, 15.945421, 0.0288, 0.33, true},
    {"Hyperion", "Saturn", 1500880, 21.276609, 0.0232, 0.43, true},
    {"Iapetus", "Saturn", 3560840, 79.330183, 0.0283, 15.47, true},
    {"Miranda", "Uranus", 129900, 1.413479, 0.0013, 4.34, true},
    {"Ariel", "Uranus", 190900, 2.520379, 0.0012, 0.04, true},
    {"Umbriel", "Uranus", 266000, 4.144176, 0.0039, 0.13, true},
    {"Titania", "Uranus", 436300, 8.705867, 0.0011, 0.08, true},
    {"Oberon", "Uranus", 583500, 13.463234, 0.0014, 0.07, true},
    {"Triton", "Neptune", 354759, 5.876854, 0.0000, 156.9, true},
    {"Proteus", "Neptune", 117647, 1.122315, 0.0005, 0.08, true},
    {"Nereid", "Neptune", 5513400, 360.13, 0.7507, 7.23, false},
    {"Vesta", "Sun", 353270000, 1325.75, 0.0887, 7.14, false},
};

typedef double ErfaMatrix[3][3];

MATRIX3 FromErfa(const ErfaMatrix r) {
    return _M(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
}

// Right-handed ecliptic (X equinox, Z ecliptic north) to the left-handed
// global axes: x = X, y = Z, z = Y. The same swap turns a right-handed body
// frame (Z pole, Y 90° east) into its left-handed turning frame.
VECTOR3 Swap(const VECTOR3& v) { return _V(v.x, v.z, v.y); }
MATRIX3 Swapped(const MATRIX3& m) {  // S · m · S
    return _M(m.m11, m.m13, m.m12, m.m31, m.m33, m.m32, m.m21, m.m23, m.m22);
}

// ICRS (equator and equinox of J2000) to the ecliptic of J2000, with the
// frame bias (ERFA, IAU 2006).
MATRIX3 IcrsToEcliptic() {
    ErfaMatrix rm;
    eraEcm06(ERFA_DJ00, 0.0, rm);
    return FromErfa(rm);
}

MATRIX3 Rz(double a) { return AxisRotation(_V(0, 0, 1), a); }
MATRIX3 Rx(double a) { return AxisRotation(_V(1, 0, 0), a); }

// A body's right-handed frame at W = 0 (X at the node of its equator on the
// ICRF equator, Z at its pole) in the ICRS.
MATRIX3 PoleFrame(double raDeg, double decDeg) {
    return Mul(Rz((raDeg + 90.0) * ERFA_DD2R), Rx((90.0 - decDeg) * ERFA_DD2R));
}

template <class T, size_t N>
const T* Lookup(const T (&table)[N], const char* body) {
    for (const T& row : table)
        if (std::strcmp(row.body, body) == 0) return &row;
    return nullptr;
}

enum class Source { Sun, Earth, Moon, Planet, MeanOrbit };

// What the table needs of each body besides the date, worked out once.
struct BodyPlan {
    Source source = Source::Sun;
    int planet = 0;  // eraPlan94's number
    int parent = -1;
    double massRatio = 0;  // (m / M_parent)^kSoiExponent
    // Orientation: the right-handed frame at W = 0 in the right-handed
    // ecliptic, W at J2000 (rad) and the turn rate (rad/s).
    MATRIX3 poleFrame = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    double w0 = 0, rate = 0;
    // Mean orbits: orbit plane (X at periapsis) to the right-handed ecliptic.
    MATRIX3 orbitPlane = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    double a = 0, e = 0, n = 0;  // m, -, rad/s
};

struct Plans {
    BodyPlan plan[kMaxBodies];
    int count = 0;
    int order[kMaxBodies];  // parents before their moons
};

double RateOf(int body) {
    const double period = BodyAt(body).rotationPeriod;
    return period != 0 ? ERFA_D2PI / period : 0;
}

// Mean orbit state relative to the parent, right-handed ecliptic, m and m/s.
void MeanOrbitState(const BodyPlan& p, double seconds, VECTOR3& pos, VECTOR3& vel) {
    const double E = SolveKepler(p.n * seconds, p.e), c = std::cos(E), s = std::sin(E);
    const double q = std::sqrt(1 - p.e * p.e), k = 1 - p.e * c;
    pos = Mul(p.orbitPlane, _V(p.a * (c - p.e), p.a * q * s, 0));
    vel = Mul(p.orbitPlane, _V(-p.a * p.n * s / k, p.a * p.n * q * c / k, 0));
}

Plans MakePlans() {
    Plans out;
    out.count = BodyCount();
    const MATRIX3 ecliptic = IcrsToEcliptic();
    const int sun = FindBody("Sun"), earth = FindBody("Earth");
    for (int b = 0; b < out.count; ++b) {
        BodyPlan& p = out.plan[b];
        const char* name = BodyAt(b).name;
        p.rate = RateOf(b);
        if (b == sun) {
            p.source = Source::Sun;
        } else if (b == earth) {
            p.source = Source::Earth;
            p.parent = sun;
        } else if (std::strcmp(name, "Moon") == 0) {
            p.source = Source::Moon;
            p.parent = earth;
        } else if (const PlanetTheory* t = Lookup(kPlanetTheories, name)) {
            p.source = Source::Planet;
            p.planet = t->number;
            p.parent = sun;
        } else if (const MeanOrbit* o = Lookup(kMeanOrbits, name)) {
            p.source = Source::MeanOrbit;
            p.parent = FindBody(o->parent);
            p.a = o->a * 1e3;
            p.e = o->e;
            p.n = ERFA_D2PI / (o->period * kSecondsPerDay);
        }
        if (const RotationElements* r = Lookup(kRotationElements, name)) {
            p.poleFrame = Mul(ecliptic, PoleFrame(r->poleRa, r->poleDec));
            p.w0 = r->w0 * ERFA_DD2R;
            if (p.rate == 0) p.rate = r->wRate * ERFA_DD2R / kSecondsPerDay;
        }
        if (p.parent >= 0)
            p.massRatio = std::pow(BodyAt(b).mass / BodyAt(p.parent).mass, kSoiExponent);
    }
    // Mean orbits and the orientation of moons without published elements
    // need their parent's frame: done once the parents have theirs.
    for (int b = 0; b < out.count; ++b) {
        BodyPlan& p = out.plan[b];
        if (p.source != Source::MeanOrbit) continue;
        const MeanOrbit* o = Lookup(kMeanOrbits, BodyAt(b).name);
        const BodyPlan& parent = out.plan[p.parent];
        MATRIX3 plane = Identity3();
        if (o->equator) {
            // Normal along the parent's spin: a planet turning backwards has
            // its moons going round the other way about its north pole.
            plane = parent.rate < 0 ? Mul(parent.poleFrame, Rx(ERFA_DPI)) : parent.poleFrame;
        }
        p.orbitPlane = Mul(plane, Rx(o->i * ERFA_DD2R));
        if (!Lookup(kRotationElements, BodyAt(b).name)) {
            // Synchronous: the planet's pole, the prime meridian toward the
            // planet at J2000.
            p.poleFrame = parent.poleFrame;
            VECTOR3 pos, vel;
            MeanOrbitState(p, 0, pos, vel);
            const VECTOR3 toward = TMul(p.poleFrame, pos * -1.0);
            p.w0 = std::atan2(toward.y, toward.x);
        }
    }
    // Parents first: the Sun, then bodies whose parent is placed.
    bool placed[kMaxBodies] = {};
    int n = 0;
    while (n < out.count) {
        for (int b = 0; b < out.count; ++b) {
            if (placed[b] || (out.plan[b].parent >= 0 && !placed[out.plan[b].parent])) continue;
            placed[b] = true;
            out.order[n++] = b;
        }
    }
    return out;
}

const Plans& ThePlans() {
    static const Plans plans = MakePlans();
    return plans;
}

// State from ERFA (au, au/day, ICRS) to the right-handed ecliptic in m and
// m/s.
void FromErfaPv(const double pv[2][3], const MATRIX3& ecliptic, VECTOR3& pos, VECTOR3& vel) {
    pos = Mul(ecliptic, _V(pv[0][0], pv[0][1], pv[0][2])) * kMetresPerAu;
    vel = Mul(ecliptic, _V(pv[1][0], pv[1][1], pv[1][2])) * (kMetresPerAu / kSecondsPerErfaDay);
}

// ERFA's theories at one date: the Earth and the planets from the Sun, the
// Moon from the Earth, and the Earth's precession-nutation.
void FillKnot(BodyTable::Knot& k, double mjd) {
    static const MATRIX3 ecliptic = IcrsToEcliptic();
    const Plans& plans = ThePlans();
    k.mjd = mjd;
    for (int b = 0; b < plans.count; ++b) {
        const BodyPlan& p = plans.plan[b];
        double pv[2][3], pvb[2][3];
        switch (p.source) {
            case Source::Earth:
                eraEpv00(ERFA_DJM0, mjd, pv, pvb);
                break;
            case Source::Moon:
                eraMoon98(ERFA_DJM0, mjd, pv);
                break;
            case Source::Planet: {
                // Its status only warns of dates far from the present. Its
                // velocity is that of the mean elements alone, up to some
                // 5 m/s off how its places move: the velocity is taken from
                // the places instead, so that the body moves as fast as its
                // velocity says between the knots too.
                double early[2][3], late[2][3];
                eraPlan94(ERFA_DJM0, mjd, p.planet, pv);
                eraPlan94(ERFA_DJM0, mjd - kPlanetVelocitySpan, p.planet, early);
                eraPlan94(ERFA_DJM0, mjd + kPlanetVelocitySpan, p.planet, late);
                for (int i = 0; i < 3; ++i) pv[1][i] = (late[0][i] - early[0][i]) / (2 * kPlanetVelocitySpan);
                break;
            }
            default:
                continue;
        }
        FromErfaPv(pv, ecliptic, k.pos[b], k.vel[b]);
    }
    ErfaMatrix c2i;
    eraC2i00b(ERFA_DJM0, mjd, c2i);
    k.c2i = FromErfa(c2i);
}

// Cubic Hermite interpolation between two knots h seconds apart, at the
// fraction s of the way.
void Hermite(const VECTOR3& p0, const VECTOR3& v0, const VECTOR3& p1, const VECTOR3& v1, double h, double s,
             VECTOR3& pos, VECTOR3& vel) {
    const double s2 = s * s, s3 = s2 * s;
    pos = p0 * (2 * s3 - 3 * s2 + 1) + v0 * (h * (s3 - 2 * s2 + s)) + p1 * (3 * s2 - 2 * s3) + v1 * (h * (s3 - s2));
    vel = (p0 - p1) * ((6 * s2 - 6 * s) / h) + v0 * (3 * s2 - 4 * s + 1) + v1 * (3 * s2 - 2 * s);
}

MATRIX3 Blend(const MATRIX3& a, const MATRIX3& b, double s) {
    MATRIX3 r;
    for (int i = 0; i < 9; ++i) r.data[i] = a.data[i] + (b.data[i] - a.data[i]) * s;
    return r;
}

// UT1 as UTC at a date in TT (MJD): TT less 32.184 s and the leap seconds
// (TAI - UTC) of ERFA's table at that UTC date. The leap seconds are looked
// up at the TAI date, then again at the UTC date this gives (they change at
// UTC midnights). Before 1960, where the table starts, UTC is taken as TAI.
double Ut1AsUtc(double mjdTt) {
    const double tai = mjdTt - kTtMinusTai / kSecondsPerDay;
    double utc = tai;
    for (int pass = 0; pass < 2; ++pass) {
        int year = 0, month = 0, day = 0;
        double fraction = 0, leap = 0;
        if (eraJd2cal(ERFA_DJM0, utc, &year, &month, &day, &fraction) != 0) break;
        // Status 1: a date before the table or some years past its end,
        // with the value at that end.
        if (eraDat(year, month, day, fraction, &leap) < 0) break;
        utc = tai - leap / kSecondsPerDay;
    }
    return utc;
}

}  // namespace

BodyTable::BodyTable() : mjd_(std::nan("")) {
    const Plans& plans = ThePlans();
    for (int b = 0; b < kMaxBodies; ++b) firstChild_[b] = nextSibling_[b] = -1;
    for (int b = 0; b < plans.count; ++b) states_[b].parent = plans.plan[b].parent;
    // Children in the table's order.
    for (int b = plans.count - 1; b >= 0; --b) {
        const int parent = states_[b].parent;
        if (parent < 0) continue;
        nextSibling_[b] = firstChild_[parent];
        firstChild_[parent] = b;
    }
    knots_[0].mjd = knots_[1].mjd = std::nan("");
}

void BodyTable::Update(double mjd) {
    const Plans& plans = ThePlans();
    mjd_ = mjd;
    const double seconds = (mjd - kJ2000Mjd) * kSecondsPerDay;
    // The knots about the date: whole hours from J2000.
    const double first = kJ2000Mjd + std::floor((mjd - kJ2000Mjd) / kKnotDays) * kKnotDays;
    if (!(knots_[0].mjd == first)) {
        if (knots_[1].mjd == first) {
            knots_[0] = knots_[1];
        } else {
            FillKnot(knots_[0], first);
        }
        FillKnot(knots_[1], first + kKnotDays);
    }
    const Knot &k0 = knots_[0], &k1 = knots_[1];
    const double s = (mjd - first) / kKnotDays, span = kKnotDays * kSecondsPerDay;
    VECTOR3 earthPos = Zero3(), earthVel = Zero3();
    for (int k = 0; k < plans.count; ++k) {
        const int b = plans.order[k];
        const BodyPlan& p = plans.plan[b];
        BodyState& st = states_[b];
        // Position and velocity in the right-handed ecliptic, from the Sun.
        VECTOR3 pos = Zero3(), vel = Zero3();
        switch (p.source) {
            case Source::Sun:
                break;
            case Source::Earth:
            case Source::Planet:
                Hermite(k0.pos[b], k0.vel[b], k1.pos[b], k1.vel[b], span, s, pos, vel);
                if (p.source == Source::Earth) {
                    earthPos = pos;
                    earthVel = vel;
                }
                break;
            case Source::Moon:
                Hermite(k0.pos[b], k0.vel[b], k1.pos[b], k1.vel[b], span, s, pos, vel);
                pos += earthPos;
                vel += earthVel;
                break;
            case Source::MeanOrbit:
                MeanOrbitState(p, seconds, pos, vel);
                pos += Swap(states_[p.parent].pos);
                vel += Swap(states_[p.parent].vel);
                break;
        }
        st.pos = Swap(pos);
        st.vel = Swap(vel);
        // Orientation: the right-handed body frame in the right-handed
        // ecliptic, then both swapped into their left-handed forms.
        MATRIX3 frame;
        if (p.source == Source::Earth) {
            static const MATRIX3 ecliptic = IcrsToEcliptic();
            ErfaMatrix c2i, c2t, rpom = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            const MATRIX3 blended = Blend(k0.c2i, k1.c2i, s);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) c2i[i][j] = blended.data[i * 3 + j];
            eraC2tcio(c2i, eraEra00(ERFA_DJM0, Ut1AsUtc(mjd)), rpom, c2t);
            frame = Mul(ecliptic, Transpose(FromErfa(c2t)));
            st.rate = kEarthRate;
        } else {
            frame = Mul(p.poleFrame, Rz(p.w0 + p.rate * seconds));
            st.rate = p.rate;
        }
        st.rot = Swapped(frame);
        st.pole = Swap(_V(frame.m13, frame.m23, frame.m33));
        st.soi = p.parent >= 0 ? Length(st.pos - states_[p.parent].pos) * p.massRatio : HUGE_VAL;
    }
}

VECTOR3 GroundVelocity(const BodyState& b, const VECTOR3& rel) {
    // In left-handed axes the turn about the pole at a positive rate moves
    // a point along rel × pole (the right-handed pole × rel, mirrored).
    return Cross(rel, b.pole) * b.rate;
}

VECTOR3 TurningToGlobal(const BodyState& b, const VECTOR3& turning) { return Mul(b.rot, turning); }
VECTOR3 GlobalToTurning(const BodyState& b, const VECTOR3& rel) { return TMul(b.rot, rel); }

namespace {
// Beyond its sphere by a billionth of a moon's distance: some 0.4 m for the
// Moon, against the exact test's rounding of some 1e-5 m.
const double kMoonClearMargin = 1e-9;
}  // namespace

double MoonsClear2(const BodyTable& t, int body) {
    double clear = std::numeric_limits<double>::infinity();
    for (int c = t.FirstChild(body); c >= 0; c = t.NextSibling(c))
        clear = std::fmin(clear, Length(t[c].pos - t[body].pos) * (1 - kMoonClearMargin) - t[c].soi);
    return clear > 0 ? clear * clear : 0.0;
}

int SphereBody(const BodyTable& t, int from, const VECTOR3& rel) {
    int body = from;
    VECTOR3 r = rel;
    // Out of a sphere into the parent's, as far as needed.
    // Squared distances against squared radii: no root per test.
    while (t[body].parent >= 0 && Dot(r, r) > t[body].soi * t[body].soi) {
        const int up = t[body].parent;
        r = r + (t[body].pos - t[up].pos);
        body = up;
    }
    // Into a moon's sphere: only the children of the body that holds it can
    // (a sphere lies within its parent's).
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (int c = t.FirstChild(body); c >= 0; c = t.NextSibling(c)) {
            const VECTOR3 rc = r - (t[c].pos - t[body].pos);
            if (Dot(rc, rc) < t[c].soi * t[c].soi) {
                body = c;
                r = rc;
                deeper = true;
                break;
            }
        }
    }
    return body;
}

}  // namespace sim

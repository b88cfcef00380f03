// The bodies of the simulator's solar system that scenario files name, with
// the masses and radii of its body configuration, and orbits from elements.
#include "world/Bodies.h"

#include <strings.h>

#include <cmath>
#include <cstdint>

#include "world/HostMath.h"

namespace sim {

namespace {

// Holds a fixed table of bodies and the stateless conversions around it. A body's row number is
// its key throughout: names and handles resolve to it, and mass or GM is read by it. Orbital
// elements pass through the Kepler solver into a position and velocity in the left-handed global
// axes. The surface functions share one up, east and north triad built from longitude and
// latitude, so building an orientation from a heading and reading the heading back agree.
const Body kBodies[] = {
    // name        mass (kg)                radius (m)  rotation (s)    obliquity (rad)
    {"Earth", 5.973698968e24, 6.37101e6, 86164.10132, 0.4090928023},
    {"Sun", 1.9889194444e30, 6.96e8, 0, 0},
    {"Mercury", 3.301880e23, 2.4394e6, 5067034.512, 0.0005931973805},
    {"Venus", 4.86855374e24, 6.05184e6, -20996797.02, 0.021624781},
    {"Moon", 7.347673176382784e22, 1.738e6, 2360588.15, 0.02692416821},
    {"Mars", 6.418542e23, 3.39e6, 88642.66435, 0.4397415938},
    {"Phobos", 10.8e15, 11.1e3, 27553.83426, 0.01884736041},
    {"Deimos", 1.8e15, 6.5e3, 109074.8814, 0.03115720981},
    {"Vesta", 2.59076e20, 2.6157e5, 19231.2, 0},
    {"Jupiter", 1.8986111e27, 6.9911e7, 13500.3, 0.05443758224},
    {"Io", 8.933e22, 1.821e6, 152853.506, 0.0007158076383},
    {"Europa", 4.797e22, 1.565e6, 306822.0426, 0.008222590226},
    {"Ganymede", 1.482e23, 2.634e6, 618153.392, 0.003586356781},
    {"Callisto", 1.076e23, 2.403e6, 1441931.166, 0.001338326951},
    {"Saturn", 5.6846272e26, 5.8232e7, 38362.40004, 0.4665349048},
    {"Mimas", 3.80e19, 1.96e5, 81425.19448, 0.02675924911},
    {"Enceladus", 7.30e19, 2.49e5, 118386.8429, 0.0003257287259},
    {"Tethys", 6.22e20, 5.30e5, 163106.1062, 0.01904221653},
    {"Dione", 1.05e21, 5.60e5, 236469.5055, 0.0006272896786},
    {"Rhea", 2.49e21, 7.64e5, 390312.2289, 0.006183031585},
    {"Titan", 1.35e23, 2.575e6, 1377686.736, 0.005036124126},
    {"Hyperion", 1.77e19, 143e3, 119600, 0.4895},
    {"Iapetus", 1.6e21, 7.30e5, 6854343.081, 0.2792493401},
    {"Uranus", 8.6832054e25, 2.5362e7, -62064, 1.436025521},
    {"Miranda", 6.33e19, 235.8e3, -122124.5308, 0.07423572721},
    {"Ariel", 1.27e21, 578.9e3, -217760.7347, 0.004973358248},
    {"Umbriel", 1.27e21, 584.7e3, -358056.8261, 0.00349985134},
    {"Titania", 3.49e21, 788.9e3, -752186.7721, 0.004887419808},
    {"Oberon", 3.03e21, 761.4e3, -1163223.242, 0.002746236454},
    {"Neptune", 1.024569e26, 2.4624e7, 57996, 0.49712071},
    {"Triton", 2.14e22, 1.3525e6, -507760.19, 0.02692416821},
    {"Proteus", 2.346e19, 200e3, 96968.016, 0.50476492},
    {"Nereid", 1.317e19, 165e3, 41472.0, 0.51452},
};
const int kBodyCount = static_cast<int>(sizeof kBodies / sizeof kBodies[0]);
// Other tables size their arrays by kMaxBodies and index them by row here, so a row added or
// removed must change that constant too.
static_assert(kBodyCount == kMaxBodies, "the body-state table has room for every body");
// Body handles are small numbers below the first vessel's.
const uintptr_t kFirstBodyHandle = 2;

const int kKeplerIterations = 60;

}  // namespace

int BodyCount() { return kBodyCount; }
// The index is not checked: a -1 from FindBody or BodyOfHandle must be caught before it gets here.
const Body& BodyAt(int index) { return kBodies[index]; }

// Case does not matter: "earth" finds row 0. An unknown name gives -1.
int FindBody(const std::string& name) {
    for (int i = 0; i < kBodyCount; ++i)
        if (strcasecmp(kBodies[i].name, name.c_str()) == 0) return i;
    return -1;
}

double BodyGM(int index) { return kGravitationalConstant * kBodies[index].mass; }

OBJHANDLE BodyHandle(int index) {
    return reinterpret_cast<OBJHANDLE>(kFirstBodyHandle + static_cast<uintptr_t>(index));
}

int BodyOfHandle(OBJHANDLE h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // With 33 rows the handles run from 2 to 34, so the Sun (row 1) is 3. A null handle falls
    // below the range, and testing the lower bound first keeps the unsigned subtraction from
    // wrapping.
    if (v < kFirstBodyHandle || v >= kFirstBodyHandle + static_cast<uintptr_t>(kBodyCount)) return -1;
    return static_cast<int>(v - kFirstBodyHandle);
}

// Newton's method on Kepler's equation, with a separate form for each side of e = 1. Exactly 1
// belongs to neither; ElementsToState refuses it beforehand.
double SolveKepler(double m, double e) {
    if (e < 1) {
        // Whole turns are dropped, so the result lies within half a turn of periapsis and does not
        // count revolutions.
        m = std::remainder(m, 2 * PI);
        // At high e the slope 1 - e cos E is nearly zero by periapsis and a step from there could
        // overshoot wildly. Starting from the far end, on the side of m's sign, the steps close in
        // from one side.
        double E = e > 0.8 ? (m < 0 ? -PI : PI) : m + e * std::sin(m);
        for (int k = 0; k < kKeplerIterations; ++k) {
            double d = (E - e * std::sin(E) - m) / (1 - e * std::cos(E));
            E -= d;
            if (std::fabs(d) < 1e-15) break;
        }
        return E;
    }
    // The start solves e sinh H = m, the equation without its smaller term H.
    double H = std::asinh(m / e);
    for (int k = 0; k < kKeplerIterations; ++k) {
        double d = (e * std::sinh(H) - H - m) / (e * std::cosh(H) - 1);
        H -= d;
        // The tolerance grows with H because doubles near 10 are already about 1.8e-15 apart,
        // wider than a fixed 1e-15.
        if (std::fabs(d) < 1e-15 * (1 + std::fabs(H))) break;
    }
    return H;
}

bool ElementsToState(double gm, const Elements& el, double mjd, VECTOR3& pos, VECTOR3& vel, std::string& error) {
    const double a = el.a, e = el.e;
    // Written as a negated comparison so that a NaN eccentricity is refused too.
    if (!(e >= 0) || !(std::isfinite(a) && std::isfinite(e))) {
        error = "the eccentricity must be a number of at least 0";
        return false;
    }
    if (a == 0 || (e < 1 && a < 0) || (e >= 1 && a > 0) || e == 1) {
        error = "a = " + std::to_string(a) + " m with e = " + std::to_string(e) +
                " gives no orbit (an ellipse needs a > 0 and e < 1, a hyperbola a < 0 and e > 1)";
        return false;
    }
    // A hyperbola has a < 0, and the root below needs a positive cube.
    const double aa = std::fabs(a);
    const double n = std::sqrt(gm / (aa * aa * aa));  // mean motion, rad/s
    // Mean anomaly at the date. With Earth's GM and a = 6.771e6 m, n is about 1.133e-3 rad/s, so
    // 0.01 day (864 s) adds about 0.98 rad.
    const double m = el.meanLon - el.lonPeri + n * (mjd - el.epoch) * kSecondsPerDay;
    double xp, yp, vxp, vyp;
    if (e < 1) {
        const double E = SolveKepler(m, e), c = std::cos(E), s = std::sin(E), q = std::sqrt(1 - e * e);
        // k is the distance over a, and the anomaly advances at n / k. At periapsis with e = 0.5,
        // k = 0.5, xp = 0.5 a and vyp = 1.73 a n.
        const double k = 1 - e * c;
        xp = aa * (c - e);
        yp = aa * q * s;
        vxp = -aa * n * s / k;
        vyp = aa * n * q * c / k;
    } else {
        const double H = SolveKepler(m, e), c = std::cosh(H), s = std::sinh(H), q = std::sqrt(e * e - 1);
        const double k = e * c - 1;
        xp = aa * (e - c);
        yp = aa * q * s;
        vxp = -aa * n * s / k;
        vyp = aa * n * q * c / k;
    }
    // Perifocal to ecliptic (right-handed X, Y, Z with Z north), then to the
    // left-handed global axes: x = X, y = Z, z = Y.
    const MATRIX3 r = Mul(Mul(AxisRotation(_V(0, 0, 1), el.lan), AxisRotation(_V(1, 0, 0), el.i)),
                          AxisRotation(_V(0, 0, 1), el.lonPeri - el.lan));
    const VECTOR3 p = Mul(r, _V(xp, yp, 0)), v = Mul(r, _V(vxp, vyp, 0));
    pos = _V(p.x, p.z, p.y);
    vel = _V(v.x, v.z, v.y);
    // A squared length is non-finite if any component is, so one test covers all three. The
    // outputs are already written by now and mean nothing when false is returned.
    if (!(std::isfinite(Dot(pos, pos)) && std::isfinite(Dot(vel, vel)))) {
        error = "the elements give no finite position";
        return false;
    }
    return true;
}

VECTOR3 SurfaceUp(double lon, double lat) {
    return _V(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
}

namespace {
VECTOR3 East(double lon) { return _V(-std::sin(lon), 0, std::cos(lon)); }
// At a pole, north and east still follow the given longitude, so a heading there has meaning only
// together with it.
VECTOR3 North(double lon, double lat) {
    return _V(-std::sin(lat) * std::cos(lon), std::cos(lat), -std::sin(lat) * std::sin(lon));
}
void LonLat(const VECTOR3& rel, double& lon, double& lat) {
    const double r = Length(rel);
    lon = std::atan2(rel.z, rel.x);
    // Rounding can push the ratio just past 1, where asin gives NaN, hence the clamp. A zero
    // vector yields latitude 0.
    lat = r > 0 ? std::asin(std::fmax(-1.0, std::fmin(1.0, rel.y / r))) : 0;
}
}  // namespace

MATRIX3 HorizonRotation(double lon, double lat, double heading) {
    const VECTOR3 up = SurfaceUp(lon, lat);
    const VECTOR3 fwd = North(lon, lat) * std::cos(heading) + East(lon) * std::sin(heading);
    const VECTOR3 x = Cross(up, fwd);
    // The columns are the vessel's x, y and z axes. At longitude, latitude and heading 0 they are
    // (0,0,1), (1,0,0) and (0,1,0): east, up and north.
    return _M(x.x, up.x, fwd.x, x.y, up.y, fwd.y, x.z, up.z, fwd.z);
}

double HeadingAt(double lon, double lat, const MATRIX3& rot) {
    const VECTOR3 fwd = Mul(rot, _V(0, 0, 1));
    // Only the nose's horizontal part counts; with the nose straight up or down both products
    // vanish and the heading is left to rounding.
    const double heading = std::atan2(Dot(fwd, East(lon)), Dot(fwd, North(lon, lat)));
    // atan2 gives -π/2 for a nose due west, which becomes 3π/2.
    return heading < 0 ? heading + 2 * PI : heading;
}

void SurfaceCoordinates(const VECTOR3& rel, const MATRIX3& rot, double& lon, double& lat, double& heading) {
    LonLat(rel, lon, lat);
    heading = HeadingAt(lon, lat, rot);
}

VECTOR3 HorizonVector(const VECTOR3& rel, const VECTOR3& v) {
    double lon, lat;
    LonLat(rel, lon, lat);
    // Only the direction of rel matters; v is projected, not shifted, so its length is kept.
    return _V(Dot(v, East(lon)), Dot(v, SurfaceUp(lon, lat)), Dot(v, North(lon, lat)));
}

}  // namespace sim

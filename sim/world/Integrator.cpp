#include "world/Integrator.h"

#include <cmath>

#include "world/Ground.h"
#include "world/HostMath.h"
#include "world/World.h"
#include "world/forces/Gravity.h"
#include "world/forces/Oblateness.h"

namespace sim {

namespace {

struct Point {
    VECTOR3 r, v, a;  // place, velocity, acceleration there
    VECTOR3 rest;     // the part of a that is not its own body's pulls (StepForces::At)
};

// A sub-step of a long step: Gauss-Radau collocation of fifteenth order
// (Everhart's method, as in IAS15). The acceleration over the sub-step is
// the polynomial a(τ) = a0 + b0 τ + ... + b6 τ⁷ (τ its share of the
// sub-step) through the accelerations at the eight Gauss-Radau points;
// place and velocity are its integrals. The b are found by iteration from
// a guess (the last sub-step's polynomial carried on), each round taking
// every force at the seven points after the first (the first round of a
// long sub-step only its own body's: FirstRoundOwnPulls).
const double kRadauPoints[8] = {0.0,
                                0.0562625605369221464656522,
                                0.1802406917368923649875799,
                                0.3526247171131696373739078,
                                0.5471536263305553830014486,
                                0.7342101715352739491264860,
                                0.8853209468390957680903598,
                                0.9775206135612875018911745};
const int kRadauTerms = 7;
// The rounds stop when what they leave of the polynomial's terms g (the
// change of the last round, or that change times the ratio of the last two
// changes: they shrink geometrically) is at most this share of the
// acceleration a; or after kMostRounds, when rounds that do not settle
// reject the sub-step. With each point's own pull solved for
// (OwnPullCorrection) the second round of a sub-step of a sixth of a low
// orbit leaves some 1e-9 of a by that estimate: any share from 3e-7 to 1e-6
// stops there, and a day of low orbit at 1,000 and 2,000 s frames ends
// within 4 cm of the reference (within 1 cm with a third round, at 1e-8,
// for a third more evaluations); docs/host-bodies.md has the table.
const double kRoundsConverged = 5e-7;
const int kMostRounds = 12;
// Where γ = h²ω²·αβ (OwnPullCorrection) passes this, 1 - 2γ is near 0.
const double kMostOwnShare = 0.25;
// The sub-step's length: its last term b6 at this share of the
// acceleration (IAS15's control; some 1,200 s in low orbit, so that a
// 2,000 s frame takes two). The error it leaves is far below the term,
// whose own order is 8 against the method's 16: measured over whole flights
// in docs/host-bodies.md. Longer sub-steps cost more rounds than they save
// (one of 2,000 s costs 8 % more than two of 1,000 s, and leaves 0.17 m
// over a day). A sub-step is kept unless the next length would be less
// than kKeepShare of it.
const double kRadauTarget = 1e-2;
const double kKeepShare = 0.7;
const double kSafety = 0.9;
const double kMostGrowth = 4.0, kMostShrink = 0.2;
const int kMostSubSteps = 1000000;  // a frame never runs away with the host
// The first sub-step of a vessel: this share of its orbit's time scale.
const double kFirstTurn = 0.05;  // rad
// A stop inside a sub-step is found to this time (s) or height (m).
const double kStopTime = 1e-9;
const double kStopHeight = 1e-6;
const int kMostStopRounds = 100;
// The lowest point's height where the vessel is clear of the ground (any
// height above it would do: only its sign is read), m.
const double kClearHeight = 1.0;

// The Newton form of the polynomial, a(τ) = a0 + g0 τ + g1 τ (τ - τ1) + ...,
// and its powers: b_k = Σ_j c[k][j] g_j, g_j = Σ_k d[j][k] b_k.
struct RadauTables {
    double c[kRadauTerms][kRadauTerms] = {};
    double d[kRadauTerms][kRadauTerms] = {};
    // At point n (1 to 7, and 8: the sub-step's end), the factors of g_j in
    // the place, Σ_k c[k][j] τ^(k+1) / ((k+2)(k+3)), and in the velocity,
    // Σ_k c[k][j] τ^(k+1) / (k+2) (the rounds change g alone, so the
    // points are placed from it); 1/τ and 1/(τ - τ_(j+1)) for its divided
    // difference.
    double placeOf[kRadauTerms + 2][kRadauTerms] = {};
    double velocityOf[kRadauTerms + 2][kRadauTerms] = {};
    double share[kRadauTerms + 2] = {};
    double inverse[kRadauTerms + 1] = {};
    double apart[kRadauTerms + 1][kRadauTerms] = {};
    // At point n: how far its place moves for a change of its own divided
    // difference g_(n-1) (over h²: τ² placeOf[n][n-1]), and the factor of a
    // change of the acceleration there in that difference.
    double ownPlace[kRadauTerms + 1] = {};
    double ownDifference[kRadauTerms + 1] = {};
    RadauTables() {
        // Column j: the powers of (τ - τ1)...(τ - τj), lowest first.
        for (int j = 0; j < kRadauTerms; ++j) {
            double poly[kRadauTerms + 1] = {1};
            for (int i = 1; i <= j; ++i)
                for (int k = i; k >= 0; --k) poly[k] = (k > 0 ? poly[k - 1] : 0.0) - kRadauPoints[i] * poly[k];
            for (int k = 0; k <= j; ++k) c[k][j] = poly[k];
        }
        // c is upper triangular with ones on its diagonal: d its inverse.
        for (int j = 0; j < kRadauTerms; ++j) {
            for (int i = j; i >= 0; --i) {
                double sum = i == j ? 1.0 : 0.0;
                for (int k = i + 1; k <= j; ++k) sum -= c[i][k] * d[k][j];
                d[i][j] = sum;
            }
        }
        for (int n = 1; n <= kRadauTerms + 1; ++n) {
            const double tau = n <= kRadauTerms ? kRadauPoints[n] : 1.0;
            share[n] = tau;
            double power = tau, place[kRadauTerms], velocity[kRadauTerms];
            for (int k = 0; k < kRadauTerms; ++k, power *= tau) {
                place[k] = power / ((k + 2) * (k + 3));
                velocity[k] = power / (k + 2);
            }
            for (int j = 0; j < kRadauTerms; ++j) {
                for (int k = 0; k <= j; ++k) {
                    placeOf[n][j] += c[k][j] * place[k];
                    velocityOf[n][j] += c[k][j] * velocity[k];
                }
            }
            if (n > kRadauTerms) continue;
            inverse[n] = 1.0 / tau;
            for (int j = 0; j + 1 < n; ++j) apart[n][j] = 1.0 / (tau - kRadauPoints[j + 1]);
            double factor = inverse[n];
            for (int j = 0; j + 1 < n; ++j) factor *= apart[n][j];
            ownDifference[n] = factor;
            ownPlace[n] = placeOf[n][n - 1] * tau * tau;
        }
    }
};
const RadauTables kRadau;

// The polynomial of a sub-step, to guess the next one's.
using Polynomial = SubStepMemo;

// A sub-step's end, its error against what it may make (1: all of it), the
// factor the next sub-step's length may change by and its polynomial.
struct SubStep {
    Point end;
    double error = 0;
    double change = 1;
    Polynomial poly;
};

// The largest component's size (compared inline: std::fmax is a call).
double MaxComponent(const VECTOR3& v) {
    const double x = std::fabs(v.x), y = std::fabs(v.y), z = std::fabs(v.z);
    const double xy = x > y ? x : y;
    return xy > z ? xy : z;
}

// The guess for a sub-step of h from the polynomial of the one before, which
// ended where this one starts: the same polynomial, moved to start at its
// end and stretched to h (`guessed`), corrected by what the guess for that
// one missed (IAS15's predictor).
void Guess(const Polynomial& last, double h, VECTOR3 (&b)[kRadauTerms], Polynomial& out) {
    static const double kBinomial[kRadauTerms + 1][kRadauTerms + 1] = {
        {1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}, {1, 5, 10, 10, 5, 1}, {1, 6, 15, 20, 15, 6, 1},
        {1, 7, 21, 35, 35, 21, 7, 1}};
    const double q = last.h > 0 ? h / last.h : 0.0;
    // Carried far beyond the span it was found on, the polynomial would
    // guess worse than none.
    out.guessed = q > 0 && q <= kMostGrowth;
    if (!out.guessed) {
        for (int k = 0; k < kRadauTerms; ++k) b[k] = out.e[k] = Zero3();
        return;
    }
    double qm = q;
    for (int m = 0; m < kRadauTerms; ++m, qm *= q) {
        VECTOR3 sum = Zero3();
        for (int k = m; k < kRadauTerms; ++k) sum += last.b[k] * kBinomial[k + 1][m + 1];
        out.e[m] = sum * qm;
        b[m] = last.guessed ? out.e[m] + (last.b[m] - last.e[m]) : out.e[m];
    }
}

// Place and velocity at point n of the sub-step (kRadauTables' numbering)
// from the polynomial's Newton form g; the velocity only when
// `withVelocity` (the forces read it).
void AtPoint(const Point& p, double h, const VECTOR3 (&g)[kRadauTerms], int n, bool withVelocity, VECTOR3& r,
             VECTOR3& v) {
    const double* place = kRadau.placeOf[n];
    VECTOR3 sr = p.a * 0.5;
    for (int k = 0; k < kRadauTerms; ++k) sr += g[k] * place[k];
    const double span = kRadau.share[n] * h;
    r = p.r + (p.v + sr * span) * span;
    if (!withVelocity) return;
    const double* velocity = kRadau.velocityOf[n];
    VECTOR3 sv = p.a;
    for (int k = 0; k < kRadauTerms; ++k) sv += g[k] * velocity[k];
    v = p.v + sv * span;
}

// A round takes each point's acceleration where the polynomial placed it,
// and the change dg it makes to the point's divided difference moves the
// point itself by h²·ownPlace·dg: the pull found there is stale by the
// pull's gradient over that move. Its own body's gradient, J = -ω²(I - 3uuᵀ)
// (ω² = GM/r³, u the place's direction), is most of it; solved with it, the
// point's change is dg + β δa, δa = (I - γJ)⁻¹ α J dg, α = h²·ownPlace,
// β = ownDifference, γ = αβ. Along u J is 2ω², across it -ω², so the inverse
// is one division. The rounds still settle on the same polynomial (the
// correction is 0 when dg is), but each leaves some ten to fifty times
// less (a point's own coupling is most of what the rounds converge on):
// two rounds where five were needed at sub-steps of a sixth of an orbit.
// Taken at a share other than the whole of it, the rounds settle slower.
// The correction is skipped where (I - γJ) is near singular (a sub-step
// far longer than the orbit's time scale, which the rounds reject anyway).
VECTOR3 OwnPullCorrection(const VECTOR3& r, double gm, double h, int n, const VECTOR3& dg) {
    // In plain numbers (as OwnPulls), along r rather than u.
    const double d2 = r.x * r.x + r.y * r.y + r.z * r.z;
    if (!(d2 > 0)) return Zero3();
    const double inverse2 = 1.0 / d2;
    const double w2 = gm * inverse2 * std::sqrt(inverse2);
    const double alpha = h * h * kRadau.ownPlace[n], beta = kRadau.ownDifference[n];
    const double gamma = alpha * beta * w2;
    if (!(gamma < kMostOwnShare)) return Zero3();
    // y = α J dg, then split along r and across it.
    const double along = 3.0 * (r.x * dg.x + r.y * dg.y + r.z * dg.z) * inverse2;
    const double scale = -alpha * w2;
    const double yx = (dg.x - along * r.x) * scale, yy = (dg.y - along * r.y) * scale,
                 yz = (dg.z - along * r.z) * scale;
    const double yAlong = (r.x * yx + r.y * yy + r.z * yz) * inverse2;
    // β/(1 + γ) across r and β/(1 - 2γ) along it, from one division.
    const double both = beta / ((1.0 + gamma) * (1.0 - 2.0 * gamma));
    const double across = (1.0 - 2.0 * gamma) * both, alongShare = (1.0 + gamma) * both - across;
    return _V(yx * across + r.x * (yAlong * alongShare), yy * across + r.y * (yAlong * alongShare),
              yz * across + r.z * (yAlong * alongShare));
}

// A first round that takes the other bodies' pulls and the air's forces as
// they are at the sub-step's start, its own body's pulls alone where the
// points are: where the guess is poor (a sub-step turning the orbit by at
// least kPoorGuessTurn, where the rounds never settle in one) and those
// forces small (at most kHeldRestShare of the acceleration). The second
// round takes every force where the first one placed the points and
// corrects what the first one held (at most twice that share of the
// acceleration, against the first round's change of some 1e-3 to 1e-2 of
// it), and the rounds go on until they settle, as always.
const double kPoorGuessTurn = 0.3;  // rad
const double kHeldRestShare = 1e-6;

bool FirstRoundOwnPulls(const StepForces& f, const Point& p, double h, double scale) {
    if (MaxComponent(p.rest) > kHeldRestShare * scale) return false;
    const double d2 = Dot(p.r, p.r);
    if (!(d2 > 0)) return false;
    const double turn2 = h * h * f.sample->figures->gm / (d2 * std::sqrt(d2));
    return turn2 >= kPoorGuessTurn * kPoorGuessTurn;
}

// `withEndForces`: the forces at the end too, which the next sub-step
// starts from (the last one of a span, and a try for a stop, need none:
// the next frame takes them again with its own forces).
SubStep RadauStep(const StepForces& f, double t, const Point& p, double h, const Polynomial& last,
                  bool withEndForces = false) {
    SubStep out;
    VECTOR3 (&b)[kRadauTerms] = out.poly.b;
    Guess(last, h, b, out.poly);
    VECTOR3 g[kRadauTerms];
    for (int j = 0; j < kRadauTerms; ++j) {
        VECTOR3 sum = Zero3();
        for (int k = j; k < kRadauTerms; ++k) sum += b[k] * kRadau.d[j][k];
        g[j] = sum;
    }
    const double scale = MaxComponent(p.a);
    const double converged = kRoundsConverged * (scale > 0 ? scale : 1.0);
    bool settled = false;
    double before = 0;  // the last round's change
    const bool firstOwnOnly = FirstRoundOwnPulls(f, p, h, scale);
    for (int round = 0; round < kMostRounds && !settled; ++round) {
        double moved = 0;
        const bool ownOnly = firstOwnOnly && round == 0;
        for (int n = 1; n <= kRadauTerms; ++n) {
            VECTOR3 r, v = p.v;
            AtPoint(p, h, g, n, f.resample && !ownOnly, r, v);
            const VECTOR3 a = ownOnly ? f.OwnPulls(r) + p.rest : f.At(t + kRadau.share[n] * h, r, v, n);
            // The divided difference of this point, from the earlier ones.
            VECTOR3 x = (a - p.a) * kRadau.inverse[n];
            for (int j = 0; j + 1 < n; ++j) x = (x - g[j]) * kRadau.apart[n][j];
            VECTOR3 dg = x - g[n - 1];
            // The point's own place moves with dg, and the pull there with
            // it: solved for that (Newton's step on the point alone).
            dg += OwnPullCorrection(r, f.sample->figures->gm, h, n, dg);
            x = g[n - 1] + dg;
            g[n - 1] = x;
            const double size = MaxComponent(dg);
            if (size > moved) moved = size;
        }
        // The rounds shrink the change geometrically: the next round would
        // change the polynomial by about moved²/before, which is what this
        // one leaves.
        settled = !ownOnly && (moved <= converged || (round > 0 && moved < before && moved * moved <= converged * before));
        before = moved;
    }
    // The powers' coefficients, for the next guess and the length.
    for (int k = 0; k < kRadauTerms; ++k) {
        VECTOR3 sum = Zero3();
        for (int j = k; j < kRadauTerms; ++j) sum += g[j] * kRadau.c[k][j];
        b[k] = sum;
    }
    AtPoint(p, h, g, kRadauTerms + 1, true, out.end.r, out.end.v);
    if (withEndForces) {
        out.end.a = f.At(t + h, out.end.r, out.end.v, -1, &out.end.rest);
    } else {
        out.end.a = out.end.rest = Zero3();
    }
    out.poly.h = h;
    // The last term against the acceleration: the length at which it would
    // be at the target, and no more than kMostGrowth times this one.
    const double share = MaxComponent(b[kRadauTerms - 1]) / (scale > 0 ? scale : 1.0);
    const double ratio = share > 0 ? std::pow(share / kRadauTarget, 1.0 / 7.0) : 0.0;
    out.change = ratio > 0 ? kSafety / ratio : kMostGrowth;
    // Rounds that did not settle found no polynomial: too long a sub-step.
    if (!settled) out.change = std::fmin(out.change, 0.5);
    out.error = out.change < kKeepShare ? 2.0 : 0.0;
    return out;
}

// The turn rate of an orbit at the place (rad/s): sqrt(GM / r³).
double OrbitRate(const StepForces& f, const VECTOR3& r) {
    const double d2 = Dot(r, r);
    if (!(d2 > 0)) return 0;
    return std::sqrt(f.sample->figures->gm / (d2 * std::sqrt(d2)));
}

// The time within [0, h] at which a height (of the vessel's lowest point
// above the ground, of its place above the air's top) falls to 0, from p at
// time t, where it is `lowStart` above and at t + h `lowEnd` below
// (Illinois' form of the false position).
template <class Height>
double CrossingTime(const StepForces& f, double t, const Point& p, const Polynomial& last, double lowStart,
                    double lowEnd, double h, Height height) {
    double a = 0, b = h, ga = lowStart, gb = lowEnd;
    int side = 0;
    for (int round = 0; round < kMostStopRounds && b - a > kStopTime; ++round) {
        const double c = (a * gb - b * ga) / (gb - ga);
        const double gc = height(RadauStep(f, t, p, c, last).end.r);
        if (std::fabs(gc) < kStopHeight) return c;
        if (gc > 0) {
            a = c;
            ga = gc;
            if (side == 1) gb *= 0.5;
            side = 1;
        } else {
            b = c;
            gb = gc;
            if (side == -1) ga *= 0.5;
            side = -1;
        }
    }
    return b;
}

}  // namespace

namespace {

// The acceleration of the air's forces and the thrust: with the known units
// the drag alone of the air's (the rotational drag only damps the turn).
VECTOR3 AirAndThrust(const VesselSample& s, const ForceList& list) {
    if (!list.knownAir) return HeldForces(s, list).acc_G;
    ForceSum sum;
    if (s.air.density > 0) AddDrag(s, sum);
    if (list.thrust) list.thrust(s, sum);
    return sum.acc_G;
}

}  // namespace

VECTOR3 StepForces::OwnPulls(const VECTOR3& r) const {
    if (!list->knownPulls) return Pull(r);
    // CentralPull and J2Pull with one root and one division, in plain
    // numbers (the vector type is a union the compiler keeps in memory).
    const BodyForceFigures& f = *sample->figures;
    const double x = r.x, y = r.y, z = r.z;
    const double r2 = x * x + y * y + z * z;
    if (!(r2 > 0)) return Zero3();
    const double inverse2 = 1.0 / r2;
    const double inverse3 = inverse2 * std::sqrt(inverse2);
    double radial = -f.gm * inverse3;
    if (!list->flattening || f.j2 == 0.0) return _V(x * radial, y * radial, z * radial);
    const VECTOR3& pole = sample->b->pole;
    const double along = x * pole.x + y * pole.y + z * pole.z;
    const double k = f.j2Scale * inverse3 * inverse2;  // -1.5 J2 GM R² / r⁵
    radial += k * (1.0 - 5.0 * along * along * inverse2);
    const double polar = 2.0 * along * k;
    return _V(x * radial + pole.x * polar, y * radial + pole.y * polar, z * radial + pole.z * polar);
}

VECTOR3 StepForces::At(double t, const VECTOR3& r, const VECTOR3& v, int point, VECTOR3* rest_G) const {
    VesselSample& s = *sample;
    s.r_VB_G = r;
    s.v_VB_G = v;
    const int slot = point > 0 && point < kPlaceTimes ? point : 0;
    VECTOR3 own, rest = Zero3();
    if (list->knownPulls) {
        // The pulls inline, the other bodies' places kept for the times
        // asked for again.
        own = OwnPulls(r);
        if (list->otherBodies && s.others) {
            PlacesAt& at = places[slot];
            if (at.t != t) {
                at.t = t;
                at.count = 0;
            }
            const double fromEnd = t - step, half = 0.5 * fromEnd * fromEnd;
            const double r2 = Dot(r, r);
            const PerturberRow& row = *s.others;
            for (int i = 0; i < row.count; ++i) {
                const Perturber& p = row.list[i];
                if (r2 < p.reach2) break;
                if (i >= at.count) {
                    const VECTOR3 r_PB_G = p.rEnd_PB_G + p.v_PB_G * fromEnd + p.a_PB_G * half;
                    const double s2 = Dot(r_PB_G, r_PB_G);
                    at.r_PB_G[i] = r_PB_G;
                    at.indirect[i] = r_PB_G * (1.0 / (s2 * std::sqrt(s2)));
                    at.count = i + 1;
                }
                rest += TidalPull(p.gm, r, at.r_PB_G[i], at.indirect[i]);
            }
        }
    } else {
        s.othersTimed = true;
        s.othersFromEnd = t - step;
        own = PullAt(s, *list);
        rest = MiddlePullAt(s, *list);
    }
    if (resample) {
        SampleAir(s);
        rest += AirAndThrust(s, *list);
    } else {
        rest += held_G;
    }
    if (rest_G) *rest_G = rest;
    return own + rest;
}

Flight VelocityVerlet(VECTOR3& r, VECTOR3& v, const StepForces& forces, double from, double to) {
    const double step = to - from;
    v += (forces.StartPull(r) + forces.held_G) * (0.5 * step);
    r += v * (0.5 * step);
    v += forces.MiddlePull(r) * step;
    r += v * (0.5 * step);
    v += (forces.EndPull(r) + forces.held_G) * (0.5 * step);
    Flight out;
    out.at = to;
    return out;
}

Flight AdaptiveFlight(VECTOR3& r, VECTOR3& v, const StepForces& f, double from, double to) {
    Flight out;
    Point p;
    p.r = r;
    p.v = v;
    p.a = f.At(from, r, v, -1, &p.rest);
    Polynomial scratch;
    Polynomial& last = f.lastSubStep ? *f.lastSubStep : scratch;
    double h = last.next > 0 ? last.next : kFirstTurn / std::fmax(OrbitRate(f, r), 1e-12);
    double t = from;
    // The lowest point's height matters only where it may fall to the
    // ground within a sub-step: clear of it, any height above it serves.
    const GroundClearance clearance = f.vessel ? ClearanceOf(*f.vessel) : GroundClearance();
    auto lowest = [&f, &clearance](const VECTOR3& at) {
        return !f.vessel ? 1.0 : clearance.Clear(at) ? kClearHeight : LowestPointAt(*f.vessel, at);
    };
    double low = lowest(r);
    // Nearer the centre than this, and within its body's sphere, the place
    // is in no other body's sphere (SphereBody need not look).
    const double moonsClear2 = f.bodies ? MoonsClear2(*f.bodies, f.body) : 0.0;
    const double soi = f.bodies && (*f.bodies)[f.body].parent >= 0 ? (*f.bodies)[f.body].soi : -1.0;
    const BodyForceFigures& figures = *f.sample->figures;
    const double airTop = figures.air ? figures.radius + figures.airTop : -1.0;  // from the centre, m
    auto aboveAir = [airTop](const VECTOR3& at) { return Length(at) - airTop; };
    double air = aboveAir(r);
    for (int n = 0; t < to && n < kMostSubSteps; ++n) {
        // The rest of the span in one sub-step when it is no longer than
        // h, in two equal ones when it is less than two: no sub-step much
        // shorter than the others (its polynomial would guess the next one
        // badly).
        const double rest = to - t;
        const bool end = rest <= h;
        const double take = end ? rest : rest < 2 * h ? 0.5 * rest : h;
        const SubStep sub = RadauStep(f, t, p, take, last, !end);
        const Point& next = sub.end;
        const double change = sub.change;
        if (!(sub.error <= 1.0) && take > kStopTime) {
            h = take * std::fmax(kMostShrink, std::fmin(1.0, change));
            continue;
        }
        // Accepted: the next sub-step as the error allows (the last one of a
        // span cut short says nothing about that).
        if (!end || change < 1.0) h = take * std::fmax(kMostShrink, std::fmin(kMostGrowth, change));
        last.next = h;
        const double airNext = aboveAir(next.r);
        if (airTop > 0 && air > kStopHeight && airNext <= 0) {
            // Into the air: the flight stops there, so that no sub-step
            // straddles the air's top, and goes on from it.
            const double at = CrossingTime(f, t, p, last, air, airNext, take, aboveAir);
            const SubStep entry = RadauStep(f, t, p, at, last);
            r = entry.end.r;
            v = entry.end.v;
            const double next = last.next;
            last = entry.poly;
            last.next = next;
            out.stop = Flight::Air;
            out.at = t + at;
            return out;
        }
        const double lowNext = lowest(next.r);
        if (low > 0 && lowNext <= 0) {
            // From the start's true height (it may have been clear).
            const double lowStart = LowestPointAt(*f.vessel, p.r);
            const double at = CrossingTime(f, t, p, last, lowStart, lowNext, take,
                                           [&f](const VECTOR3& at) { return LowestPointAt(*f.vessel, at); });
            const Point contact = RadauStep(f, t, p, at, last).end;
            r = contact.r;
            v = contact.v;
            out.stop = Flight::Ground;
            out.at = t + at;
            return out;
        }
        t = end ? to : t + take;
        p = next;
        const double nextLength = last.next;
        last = sub.poly;
        last.next = nextLength;
        low = lowNext;
        air = airNext;
        const double d2 = Dot(p.r, p.r);
        const bool stays = d2 < moonsClear2 && (soi < 0 || !(d2 > soi * soi));
        if (f.bodies && !stays && SphereBody(*f.bodies, f.body, p.r) != f.body) {
            out.stop = Flight::Sphere;
            break;
        }
    }
    r = p.r;
    v = p.v;
    out.at = t;
    return out;
}

Flight FlightIntegrator(VECTOR3& r, VECTOR3& v, const StepForces& f, double from, double to) {
    const double step = to - from;
    if (step <= kShortVerletStep && step * OrbitRate(f, r) <= kShortVerletTurn) return VelocityVerlet(r, v, f, from, to);
    return AdaptiveFlight(r, v, f, from, to);
}

Flight UniformFlight(VECTOR3& r, VECTOR3& v, const StepForces& f, double from, double to) {
    const VECTOR3 a = f.held_G;
    double span = to - from;
    Flight out;
    out.at = to;
    if (f.vessel) {
        // The lowest point's height is linear in the place's y (the
        // orientation held over the step).
        const double low = LowestPointAt(*f.vessel, r);
        const double lowEnd = low + v.y * span + 0.5 * a.y * span * span;
        if (low > 0 && lowEnd <= 0) {
            const double root = std::sqrt(std::fmax(0.0, v.y * v.y - 2.0 * a.y * low));
            const double at = -v.y + root > 0 ? 2.0 * low / (-v.y + root) : span;
            span = std::fmin(std::fmax(at, 0.0), span);
            out.stop = Flight::Ground;
            out.at = from + span;
        }
    }
    r += v * span + a * (0.5 * span * span);
    v += a * span;
    return out;
}

}  // namespace sim
